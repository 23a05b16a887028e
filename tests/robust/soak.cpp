// The soak: the real window manager on the fake platform for many frames, as fast as it goes, with
// a client like "test" (draws now and then, takes every geometry offer by opening a new window of
// the offered size), a client like "3d" (redraws every frame), hostile clients, and a user who
// moves and clicks all along: drags by the header and with the super key, resizes with the shade,
// panel entries, the menu button, the wheel and keys.
//
// After every frame the window manager must be sound (tests/robust/world.h). After the warm-up the
// process's memory must stay flat and the frame time must not grow; both are printed per window of
// frames. Usage: wm_soak [frames [seed]].
#include <gtest/gtest.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crowd.h"
#include "world.h"

namespace {

using namespace robust;

constexpr int16_t width = 640;
constexpr int16_t height = 480;
constexpr uint64_t test_pid = 401;
constexpr uint64_t viewer_pid = 402;
constexpr uint64_t first_hostile = 1001;

uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1'000'000'000 + uint64_t(t.tv_nsec);
}

uint64_t resident_kib() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * 4 : 0;
}

void paint(wm_object_entry* window, uint32_t colour) {
  uint32_t* pixels = wm_descriptor_pixels(window->descriptor);
  std::fill_n(pixels, int32_t{window->width} * window->height, colour);
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_FLUSH);
}

// Like "test": one resizable, named window with a header strip; an offer is taken by closing the
// window and asking for one of the offered geometry.
class TestClient {
 public:
  void turn(uint64_t frame) {
    wm_object_entry* window = window_of(test_pid);
    if (window == nullptr) {
      if (!pending_) ask(100, 80, 220, 160);
      return;
    }
    pending_ = false;
    wm_descriptor* d = window->descriptor;
    if (!dressed_) {
      dress(window, "test", 0xff4070b0, WM_OBJECT_FLAG_RESIZABLE);
      dressed_ = true;
    }
    if (wm_flags_test(d, WM_OBJECT_FLAG_PROPERTIES)) {
      wm_flags_clear(d, WM_OBJECT_FLAG_PROPERTIES);
      const uint16_t w = std::clamp<uint16_t>(d->new_width, 1, uint16_t(width));
      const uint16_t h = std::clamp<uint16_t>(d->new_height, 1, uint16_t(height));
      wm_flags_set(d, WM_OBJECT_FLAG_RELEASE);
      ask(d->new_x, d->new_y, w, h);
      return;
    }
    if (frame % 30 == 0) paint(window, 0xff000000 | uint32_t(frame * 2654435761u >> 8));
  }

 private:
  void ask(int16_t x, int16_t y, uint16_t w, uint16_t h) {
    p().request_window(test_pid, x, y, w, h);
    pending_ = true;
    dressed_ = false;
  }
  bool pending_ = false;
  bool dressed_ = false;
};

// Like "3d": a window redrawn in every frame.
class ViewerClient {
 public:
  void turn(uint64_t frame) {
    wm_object_entry* window = window_of(viewer_pid);
    if (window == nullptr) {
      if (!asked_) p().request_window(viewer_pid, 360, 60, 200, 150);
      asked_ = true;
      return;
    }
    if (!named_) {
      dress(window, "3d", 0xff204020);
      named_ = true;
    }
    paint(window, 0xff000000 | uint32_t(frame & 0xff) << 8);
  }

 private:
  bool asked_ = false;
  bool named_ = false;
};

// A user who walks the pointer to a target and then makes a gesture there.
class User {
 public:
  explicit User(uint64_t seed) : rng_(seed) {}

  void turn() {
    if (script_.empty()) plan();
    const Move move = script_.back();
    script_.pop_back();
    point(move.x, move.y);
    buttons(move.buttons);
    if (move.key != 0) key(move.key);
    if (move.wheel != 0) wheel(move.wheel);
  }

 private:
  struct Move {
    int x, y;
    uint8_t buttons;
    uint16_t key = 0;
    int8_t wheel = 0;
  };

  int below(int bound) { return static_cast<int>(rng_() % uint64_t(bound)); }

  // The script is played from its back.
  void plan() {
    std::vector<Move> moves;
    const int panel_y = height - 11;
    int x = p().mouse.x;
    int y = p().mouse.y;
    auto walk_to = [&](int tx, int ty, uint8_t held) {
      const int steps = 1 + below(12);
      for (int i = 1; i <= steps; ++i) {
        moves.push_back({x + (tx - x) * i / steps, y + (ty - y) * i / steps, held});
      }
      x = tx;
      y = ty;
    };
    wm_object_entry* test = window_of(test_pid);
    switch (below(7)) {
      case 0:  // a drag by the header strip of "test"
        if (test == nullptr) break;
        walk_to(test->x + 10 + below(40), test->y + 3, 0);
        moves.push_back({x, y, left});
        walk_to(x + below(120) - 60, y + below(120) - 60, left);
        moves.push_back({x, y, 0});
        break;
      case 1:  // a resize of "test" with the shade
        if (test == nullptr) break;
        walk_to(test->x + test->width - 5, test->y + test->height - 5, 0);
        moves.push_back({x, y, 0, WM_KEY_SUPER_PRESS});
        moves.push_back({x, y, right});
        walk_to(x + below(80) - 40, y + below(80) - 40, right);
        moves.push_back({x, y, 0});
        moves.push_back({x, y, 0, WM_KEY_SUPER_RELEASE});
        break;
      case 2:  // a panel entry
        walk_to(22 + below(width - 72), panel_y, 0);
        moves.push_back({x, y, left});
        moves.push_back({x, y, 0});
        break;
      case 3:  // the menu button
        walk_to(below(20), panel_y, 0);
        moves.push_back({x, y, left});
        moves.push_back({x, y, 0});
        break;
      case 4:  // a drag of whatever is there, with the super key
        walk_to(below(width), below(height), 0);
        moves.push_back({x, y, 0, WM_KEY_SUPER_PRESS});
        moves.push_back({x, y, left});
        walk_to(below(width), below(height), left);
        moves.push_back({x, y, 0, WM_KEY_SUPER_RELEASE});
        break;
      case 5:  // a click and some typing and scrolling
        walk_to(below(width), below(height), 0);
        moves.push_back({x, y, left});
        moves.push_back({x, y, 0, uint16_t(0x10 + below(40))});
        moves.push_back({x, y, 0, 0, int8_t(below(7) - 3)});
        break;
      default:  // a right click
        walk_to(below(width), below(height), 0);
        moves.push_back({x, y, right});
        moves.push_back({x, y, 0});
        break;
    }
    if (moves.empty()) moves.push_back({x, y, 0});
    script_.assign(moves.rbegin(), moves.rend());
  }

  std::mt19937_64 rng_;
  std::vector<Move> script_;
};

struct Window {
  uint64_t frames = 0;
  uint64_t ns = 0;
  uint64_t rss_kib = 0;
  uint64_t wm_pages = 0;
  uint64_t other_kib = 0;  // resident memory besides the window manager's pages
  uint64_t objects = 0;
};

double median_ns(std::vector<Window> windows) {
  std::sort(windows.begin(), windows.end(),
            [](const Window& a, const Window& b) { return a.ns < b.ns; });
  const Window& w = windows[windows.size() / 2];
  return double(w.ns) / double(w.frames);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 1'000'000;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 1;
  const uint64_t window_frames = std::max<uint64_t>(frames / 50, 1000);
  std::printf("soak: %llu frames, seed %llu, screen %dx%d\n", (unsigned long long)frames,
              (unsigned long long)seed, width, height);

  // Page blocks come from the system and go back to it, as they do there: the fake platform's
  // blocks are mapped and unmapped each on its own instead of being kept in the allocator's pools.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  p().width = width;
  p().height = height;
  p().pitch = width * 4 + 64;
  p().live_pids = {test_pid, viewer_pid};
  wm_init();
  limit_memory(16384);
  Crowd crowd(first_hostile, 3, seed);
  crowd.act_mid_frame(256);
  TestClient test;
  ViewerClient viewer;
  User user(seed);

  std::vector<Window> windows;
  Window current;
  uint64_t started = now_ns();
  for (uint64_t frame = 0; frame < frames; ++frame) {
    test.turn(frame);
    viewer.turn(frame);
    crowd.act(8);
    user.turn();
    wm_frame();
    // Nothing of the fake platform's records is needed here; they would grow without end.
    p().sent.clear();
    p().shares.clear();
    p().font_calls.clear();
    p().measures.clear();
    if (const std::string why = unsound(); !why.empty()) {
      std::printf("FAIL: unsound after frame %llu: %s\n", (unsigned long long)frame, why.c_str());
      return 1;
    }
    if (::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) {
      std::printf("FAIL: the fake platform reported a misuse in frame %llu\n",
                  (unsigned long long)frame);
      return 1;
    }
    if (++current.frames == window_frames) {
      current.ns = now_ns() - started;
      current.rss_kib = resident_kib();
      current.wm_pages = p().pages_held();
      current.objects = wm->object_count;
      current.other_kib = current.rss_kib - std::min(current.rss_kib, current.wm_pages * 4);
      windows.push_back(current);
      std::printf(
          "frames %9llu: %7.1f us/frame, rss %7llu KiB, wm pages %6llu, objects %2llu, rss besides "
          "wm pages %7llu KiB\n",
          (unsigned long long)(frame + 1), double(current.ns) / double(current.frames) / 1e3,
          (unsigned long long)current.rss_kib, (unsigned long long)current.wm_pages,
          (unsigned long long)current.objects, (unsigned long long)current.other_kib);
      current = {};
      started = now_ns();
    }
  }
  std::printf("hostile processes started: %llu\n", (unsigned long long)crowd.processes());

  // The first fifth is the warm-up; the rest is compared half against half.
  if (windows.size() < 10) {
    std::printf("too few frames to judge memory and frame time\n");
    return 0;
  }
  const std::vector<Window> steady(windows.begin() + long(windows.size() / 5), windows.end());
  const std::vector<Window> early(steady.begin(), steady.begin() + long(steady.size() / 2));
  const std::vector<Window> late(steady.begin() + long(steady.size() / 2), steady.end());
  // The window manager's own pages are checked exactly after every frame (fixed ones plus the live
  // objects' blocks), and they follow what the clients ask for; flat must be the rest.
  auto max_rss = [](const std::vector<Window>& ws) {
    uint64_t most = 0;
    for (const Window& w : ws) most = std::max(most, w.other_kib);
    return most;
  };
  const uint64_t rss_early = max_rss(early);
  const uint64_t rss_late = max_rss(late);
  const double ns_early = median_ns(early);
  const double ns_late = median_ns(late);
  std::printf(
      "after warm-up: rss besides wm pages peaks at %llu KiB then %llu KiB; median frame %.1f us "
      "then %.1f us\n",
      (unsigned long long)rss_early, (unsigned long long)rss_late, ns_early / 1e3, ns_late / 1e3);
  // Flat: the second half may not need more than the first half's peak and a little slack for the
  // allocator's own bookkeeping.
  if (rss_late > rss_early + rss_early / 20 + 1024) {
    std::printf("FAIL: memory grows after the warm-up\n");
    return 1;
  }
  if (ns_late > 2 * ns_early) {
    std::printf("FAIL: the frame time grows\n");
    return 1;
  }
  std::printf("soak passed\n");
  return 0;
}
