// The pointer pass rewrites only the descriptors that the release step of the same frame did not
// find at rest. Its results must be those of a pass that rewrites every descriptor, frame for
// frame, whatever clients come, go, move, hide or scribble over their pointer fields between
// frames.
#include <random>
#include <vector>

#include "event_fixture.h"
#include "wm/compose.h"
#include "wm/panel.h"
#include "wm/release.h"

namespace {

// One object's place and pointer fields after a frame.
struct Seen {
  uint64_t pid;
  int16_t x, y, width, height;
  int16_t mouse_x, mouse_y, mouse_z;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen() {
  std::vector<Seen> out;
  for (uint64_t k = 0; k < wm->object_count; ++k) {
    const wm_object_entry* o = wm->object_list[k];
    const wm_descriptor* d = o->descriptor;
    out.push_back({o->pid, o->x, o->y, o->width, o->height, d->mouse_x, d->mouse_y, d->mouse_z});
  }
  return out;
}

// A frame whose pointer pass has no notes from the release step: every descriptor is rewritten.
void frame_rewriting_all() {
  wm_release();
  wm->pointer_rest = 0;
  wm_event();
  wm_panel();
  wm_compose();
}

class PointerRest : public EventTest {
 protected:
  // Random frames from one seed; what every object shows after each frame.
  std::vector<std::vector<Seen>> run(uint32_t seed, void (*frame)());
};

std::vector<std::vector<Seen>> PointerRest::run(uint32_t seed, void (*frame)()) {
  fake::reset();
  start(640, 480);
  std::mt19937 rng(seed);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  int mx = 320, my = 240;
  uint8_t buttons = 0;
  int8_t wheel = 0;
  std::vector<std::vector<Seen>> frames;
  for (int f = 0; f < 250; ++f) {
    const uint32_t events = 1 + below(3);
    for (uint32_t e = 0; e < events; ++e) {
      wm_object_entry* o = wm->object_list[below(static_cast<uint32_t>(wm->object_count))];
      wm_descriptor* d = o->descriptor;
      switch (below(10)) {
        case 0: {
          const uint64_t client = 40 + below(4);
          p().live_pids.insert(client);
          p().request_window(
              client, static_cast<int16_t>(below(600)), static_cast<int16_t>(below(440)),
              static_cast<uint16_t>(1 + below(200)), static_cast<uint16_t>(1 + below(200)));
          break;
        }
        case 1:
          if (below(3) == 0) p().live_pids.erase(40 + below(4));
          break;
        case 2:
          if (o->pid != p().pid) wm_flags_set(d, WM_OBJECT_FLAG_RELEASE);
          break;
        case 3:
          if (o->pid != p().pid) wm_flags_set(d, WM_OBJECT_FLAG_HIDE);
          break;
        case 4:  // a client that writes fields it does not own, the window manager's objects too
          d->mouse_x = static_cast<int16_t>(below(3) == 0 ? -1 : static_cast<int>(below(9)));
          d->mouse_y = static_cast<int16_t>(below(3) == 0 ? -1 : static_cast<int>(below(9)));
          d->mouse_z = static_cast<int16_t>(below(2));
          break;
        case 5:
          buttons = static_cast<uint8_t>(below(4));
          break;
        case 6:
          wheel = static_cast<int8_t>(wheel + static_cast<int>(below(5)) - 2);
          break;
        default:
          mx = std::clamp(mx + static_cast<int>(below(161)) - 80, 0, 639);
          my = std::clamp(my + static_cast<int>(below(161)) - 80, 0, 479);
          break;
      }
    }
    p().mouse =
        wm_mouse_state{static_cast<uint16_t>(mx), static_cast<uint16_t>(my), wheel, 0, buttons, 0};
    frame();
    frames.push_back(seen());
  }
  return frames;
}

TEST_F(PointerRest, FramesShowWhatRewritingEveryDescriptorShows) {
  for (uint32_t seed = 1; seed <= 25; ++seed) {
    const auto noted = run(seed, wm_frame);
    const auto plain = run(seed, frame_rewriting_all);
    ASSERT_EQ(noted.size(), plain.size());
    for (size_t f = 0; f < plain.size(); ++f) {
      ASSERT_TRUE(noted[f] == plain[f]) << "seed " << seed << ", frame " << f;
    }
  }
}

// Cases where a note would be stale: each ends with a frame, or a pass, with the pointer over
// `under`, after which every other object of the stacking list is at rest.
TEST_F(PointerRest, NoStaleNoteSurvivesIntoThePass) {
  struct Case {
    const char* name;
    void (*before)(wm_object_entry* other);
    void (*then)();
  };
  const Case cases[] = {
      {"a client scribbles over its fields between frames",
       [](wm_object_entry* other) {
         other->descriptor->mouse_x = 3;
         other->descriptor->mouse_z = 2;
       },
       wm_frame},
      {"a scribble over the cursor's fields",
       [](wm_object_entry*) { wm->object_cursor->descriptor->mouse_y = 0; }, wm_frame},
      {"a window goes and a new one takes its slot in the same frame",
       [](wm_object_entry* other) {
         wm_flags_set(other->descriptor, WM_OBJECT_FLAG_RELEASE);
         fake::platform().request_window(43, 500, 10, 20, 20);
       },
       wm_frame},
      {"a pass with no release step before it in its frame",
       [](wm_object_entry* other) { other->descriptor->mouse_x = 4; }, wm_event},
  };
  for (const Case& c : cases) {
    fake::reset();
    start();
    p().live_pids.insert(42);
    p().live_pids.insert(43);
    wm_object_entry* under = client_window(100, 100, 50, 40);
    wm_object_entry* other = client_window(300, 300, 50, 40, 43);
    p().mouse = wm_mouse_state{110, 110, 0, 0, 0, 0};
    wm_frame();
    wm_frame();
    c.before(other);
    c.then();
    EXPECT_EQ(under->descriptor->mouse_x, 10) << c.name;
    EXPECT_EQ(under->descriptor->mouse_y, 10) << c.name;
    for (wm_object_entry* o : stacking()) {
      if (o == under) continue;
      EXPECT_EQ(o->descriptor->mouse_x, -1) << c.name << ": " << o->descriptor->name;
      EXPECT_EQ(o->descriptor->mouse_y, -1) << c.name << ": " << o->descriptor->name;
      EXPECT_EQ(o->descriptor->mouse_z, 0) << c.name << ": " << o->descriptor->name;
    }
  }
}

}  // namespace
