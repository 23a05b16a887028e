// A hostile client: from a seed, it rewrites its descriptors at random (every flag bit with the
// kind bits, RELEASE and HIDE at any moment, the name and its length, the header area, the offer
// fields, the geometry and pixel fields, the pixels), sends malformed and extreme window requests,
// in bursts that go on after the object table is full, and ends itself at random. It knows its
// windows only through its environment, so the same mischief serves the in-process tests and a
// client process.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "wm/flags.h"
#include "wm/protocol.h"

namespace robust {

struct HostileWindow {
  wm_descriptor* descriptor;
  uint64_t pixel_count;  // width x height as requested
};

// What a hostile client needs of its surroundings:
//   void request(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t kind);
//   std::vector<HostileWindow> windows();
//   void end();  // the process ends
class Hostile {
 public:
  // may_end false: the client never ends itself, so that a test can kill it when it chooses.
  explicit Hostile(uint64_t seed, bool may_end = true) : rng_(seed), may_end_(may_end) {}

  template <typename Env>
  void act(Env& env) {
    if (ended_) return;
    const uint32_t roll = below(1000);
    if (roll < 2 && may_end_) {
      ended_ = true;
      env.end();
      return;
    }
    if (roll < 60) {
      request(env);
      return;
    }
    if (roll < 64) {
      // A burst: with the other clients this fills the table, and the requests go on after that.
      const uint32_t count = 20 + below(200);
      for (uint32_t i = 0; i < count; ++i) request(env);
      return;
    }
    const std::vector<HostileWindow> windows = env.windows();
    if (windows.empty()) return;
    scribble(windows[below(static_cast<uint32_t>(windows.size()))]);
  }

  bool ended() const { return ended_; }

 private:
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(rng_() % bound); }
  template <typename T>
  T any() {
    return static_cast<T>(rng_());
  }

  int16_t coordinate() {
    switch (below(6)) {
      case 0:
        return 0;
      case 1:
        return INT16_MIN;
      case 2:
        return INT16_MAX;
      case 3:
        return -1;
      case 4:
        return any<int16_t>();
      default:
        return static_cast<int16_t>(below(400));
    }
  }

  uint16_t extent() {
    switch (below(7)) {
      case 0:
        return 0;
      case 1:
        return 65535;
      case 2:
        return 32767;
      case 3:
        return 1;
      case 4:
        return any<uint16_t>();
      default:
        return static_cast<uint16_t>(1 + below(200));
    }
  }

  template <typename Env>
  void request(Env& env) {
    const uint8_t kind = below(8) == 0 ? any<uint8_t>() : uint8_t{WM_WINDOW_CREATE};
    env.request(coordinate(), coordinate(), extent(), extent(), kind);
  }

  void scribble(const HostileWindow& window) {
    wm_descriptor* d = window.descriptor;
    switch (below(12)) {
      case 0:
        wm_flags_store(d, any<uint16_t>());
        break;
      case 1:
        wm_flags_set(d, static_cast<uint16_t>(1u << below(16)));
        break;
      case 2:
        wm_flags_clear(d, static_cast<uint16_t>(1u << below(16)));
        break;
      case 3:
        wm_flags_set(d, below(2) ? WM_OBJECT_FLAG_HIDE : WM_OBJECT_FLAG_RELEASE);
        break;
      case 4:
        wm_flags_set(
            d, static_cast<uint16_t>(WM_OBJECT_FLAG_CURSOR << below(3)) | WM_OBJECT_FLAG_FLUSH);
        break;
      case 5: {
        d->name_length = any<uint8_t>();
        for (uint64_t i = 0; i < wm_name_capacity; ++i) d->name[i] = any<char>();
        wm_flags_set(d, WM_OBJECT_FLAG_NAME);
        break;
      }
      case 6:
        d->header_x = any<uint8_t>();
        d->header_height = any<uint8_t>();
        d->header_width = any<uint16_t>();
        break;
      case 7:
        d->new_x = any<int16_t>();
        d->new_y = any<int16_t>();
        d->new_width = any<uint16_t>();
        d->new_height = any<uint16_t>();
        break;
      case 8:
        d->x = any<int16_t>();
        d->y = any<int16_t>();
        d->width = any<uint16_t>();
        d->height = any<uint16_t>();
        d->pixel = rng_();
        break;
      case 9:
        d->mouse_x = any<int16_t>();
        d->mouse_y = any<int16_t>();
        d->mouse_z = any<int16_t>();
        break;
      case 10:
        wm_flags_set(d, static_cast<uint16_t>(WM_OBJECT_FLAG_MAXIMIZE | WM_OBJECT_FLAG_RESIZABLE |
                                              WM_OBJECT_FLAG_TRANSPARENT));
        break;
      default: {
        uint32_t* pixels = wm_descriptor_pixels(d);
        const uint32_t colour = any<uint32_t>();
        // A stripe from a random row: enough to be seen, and cheap also in a window of 2 GiB.
        const uint64_t start = window.pixel_count > 0 ? rng_() % window.pixel_count : 0;
        const uint64_t end = std::min<uint64_t>(window.pixel_count, start + 65536);
        for (uint64_t i = start; i < end; ++i) pixels[i] = colour;
        wm_flags_set(d, WM_OBJECT_FLAG_FLUSH);
        break;
      }
    }
  }

  std::mt19937_64 rng_;
  bool may_end_;
  bool ended_ = false;
};

}  // namespace robust
