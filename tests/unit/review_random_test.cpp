// Whole frames under random input, with clients that write anything into their flag words and
// headers, and memory that now and then runs out. After every frame the structures keep their
// invariants and the cursor sits at the pointer; after a few quiet frames the screen shows what the
// stacking list calls for.
#include <random>

#include "event_fixture.h"
#include "platform/libcolor.h"
#include "wm/invariants.h"

namespace {

using RandomFrames = EventTest;

// The stacking list painted from the bottom up at one screen pixel, each visible object once.
uint32_t painted(int column, int row) {
  uint32_t value = 0;
  for (uint64_t k = wm->object_count; k-- > 0;) {
    const wm_object_entry* o = wm->object_list[k];
    if (!wm_flags_test(o->descriptor, WM_OBJECT_FLAG_VISIBLE)) continue;
    if (column < o->x || row < o->y || column >= o->x + o->width || row >= o->y + o->height) {
      continue;
    }
    const uint32_t pixel =
        wm_descriptor_pixels(o->descriptor)[(row - o->y) * o->width + (column - o->x)];
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
      value = pixel;
    } else if (alpha != 0) {
      value = lib_color_blend(value, pixel);
    }
  }
  return value & 0xffffff;
}

// The first screen pixel, on a coarse grid, that differs from the painted picture; -1 when none.
int64_t first_wrong_pixel(int16_t width, int16_t height) {
  for (int row = 0; row < height; row += 3) {
    for (int column = 0; column < width; column += 3) {
      if ((fake::platform().screen(column, row) & 0xffffff) != painted(column, row)) {
        return int64_t{row} * width + column;
      }
    }
  }
  return -1;
}

// A client's write at any moment: any bits set or cleared, except that it neither withdraws its
// own redraw request nor toggles its visibility or transparency behind the window manager's back
// (which leaves the old picture on the screen by design), and any header, name and geometry
// fields.
void hostile_write(wm_descriptor* d, std::mt19937& rng) {
  constexpr auto kept = static_cast<uint16_t>(WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_TRANSPARENT);
  wm_flags_update(d, static_cast<uint16_t>(rng() & ~(kept | WM_OBJECT_FLAG_FLUSH)),
                  static_cast<uint16_t>(rng() & rng() & ~kept));
  d->header_x = static_cast<uint8_t>(rng());
  d->header_height = static_cast<uint8_t>(rng());
  d->header_width = static_cast<uint16_t>(rng());
  d->name_length = static_cast<uint8_t>(rng());
  for (char& c : d->name) c = static_cast<char>('a' + rng() % 26);
  d->x = static_cast<int16_t>(rng());
  d->y = static_cast<int16_t>(rng());
  d->width = static_cast<uint16_t>(rng());
  d->height = static_cast<uint16_t>(rng());
  d->pixel = rng();
}

TEST_F(RandomFrames, KeepTheirInvariantsAndThePicture) {
  constexpr int16_t width = 640;
  constexpr int16_t height = 480;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    fake::reset();
    start(width, height);
    std::mt19937 rng(seed);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    int mx = width / 2, my = height / 2;
    uint8_t buttons = 0;
    int8_t wheel = 0;
    for (int frame = 0; frame < 200; ++frame) {
      p().share_fails = below(20) == 0;
      const bool starved = below(15) == 0;
      p().page_alloc_fails = [starved](uint64_t, uint64_t) { return starved; };
      p().malloc_fails = [starved](uint64_t, uint64_t) { return starved; };
      switch (below(12)) {
        case 0: {
          const uint64_t client = 40 + below(4);
          p().live_pids.insert(client);
          p().request_window(client, static_cast<int16_t>(static_cast<int>(below(700)) - 50),
                             static_cast<int16_t>(static_cast<int>(below(520)) - 50),
                             static_cast<uint16_t>(1 + below(300)),
                             static_cast<uint16_t>(1 + below(300)));
          break;
        }
        case 1:
          if (below(4) == 0) p().live_pids.erase(40 + below(4));
          break;
        case 2:
        case 3: {
          wm_object_entry* o = wm->object_list[below(static_cast<uint32_t>(wm->object_count))];
          if (o->pid != p().pid) hostile_write(o->descriptor, rng);
          break;
        }
        case 4:
          p().keys.push_back(below(2) ? WM_KEY_SUPER_PRESS : WM_KEY_SUPER_RELEASE);
          break;
        case 5:
          buttons = static_cast<uint8_t>(below(4));
          break;
        case 6:
          wheel = static_cast<int8_t>(wheel + static_cast<int>(below(5)) - 2);
          break;
        default:
          mx = std::clamp(mx + static_cast<int>(below(201)) - 100, 0, width - 1);
          my = std::clamp(my + static_cast<int>(below(201)) - 100, 0, height - 1);
          if (below(6) == 0) {  // the menu button and the first panel entries
            mx = static_cast<int>(below(60));
            my = height - 1 - static_cast<int>(below(25));
          }
          break;
      }
      p().mouse = wm_mouse_state{
          static_cast<uint16_t>(mx), static_cast<uint16_t>(my), wheel, 0, buttons, 0};
      wm_frame();
      p().page_alloc_fails = nullptr;
      p().malloc_fails = nullptr;

      const char* broken = wm_invariant_broken();
      ASSERT_EQ(broken, nullptr) << "seed " << seed << ", frame " << frame << ": " << broken;
      ASSERT_EQ(wm->object_cursor->x, mx) << "seed " << seed << ", frame " << frame;
      ASSERT_EQ(wm->object_cursor->y, my) << "seed " << seed << ", frame " << frame;

      // A new window's block is zero-filled: its client draws it once and asks for it, opaque, or
      // transparent with clear, translucent and opaque pixels.
      for (uint64_t i = 0; i < wm->object_count; ++i) {
        wm_object_entry* o = wm->object_list[i];
        if (o->pid == p().pid || pixels(o)[0] != 0) continue;
        const bool see_through = below(2) == 0;
        if (see_through) wm_flags_set(o->descriptor, WM_OBJECT_FLAG_TRANSPARENT);
        for (int k = 0; k < o->width * o->height; ++k) {
          const uint32_t pick = below(3);
          const uint32_t alpha = !see_through || pick == 0 ? 255 : pick == 1 ? 0 : 1 + below(254);
          pixels(o)[k] = alpha << 24 | (below(0x1000000));
        }
        pixels(o)[0] |= 0xff000000u;  // marks the window as drawn
        wm_flags_set(o->descriptor, WM_OBJECT_FLAG_FLUSH);
      }
      if (frame % 10 == 9) {
        wm_frame();
        wm_frame();
        ASSERT_EQ(first_wrong_pixel(width, height), -1) << "seed " << seed << ", frame " << frame;
      }
    }
  }
}

}  // namespace
