// Random scenes composed through the real frame, checked against a plain painter that lays every
// visible object over the previous picture from the bottom up, each exactly once.
#include <random>

#include "platform/libcolor.h"
#include "scene_fixture.h"
#include "wm/compose.h"
#include "wm/invariants.h"

namespace {

// Each variant composes the same kind of scene under a different strain: none, with every
// allocation failing, or with the zone list one entry short of its capacity.
enum class Variant { plain, malloc_fails, full_zone_list };

class ComposeOracle : public SceneTest, public ::testing::WithParamInterface<Variant> {
 protected:
  struct Scene {
    int width, height;
    std::vector<bool> damaged;
  };

  // Sets up a random scene and, alongside it, a map of the pixels the next frame should repaint.
  // The test relies on that map being exact: a pixel marked too much or too little fails one of
  // its two comparisons.
  Scene build(std::mt19937& random) {
    Scene scene{};
    scene.width = std::uniform_int_distribution<int>(8, 96)(random);
    scene.height = std::uniform_int_distribution<int>(8, 72)(random);
    screen(int16_t(scene.width), int16_t(scene.height));
    scene.damaged.assign(size_t(scene.width) * scene.height, false);

    std::uniform_int_distribution<uint32_t> colour(0, 0xffffff), any(0, 0xffffffff);
    std::uniform_int_distribution<int> percent(0, 99);
    // Both buffers start as noise, top bytes included, so a stray write to a pixel outside the
    // damage almost surely shows as a change.
    for (uint32_t& v : p().framebuffer) v = any(random);
    for (int i = 0; i < scene.width * scene.height; ++i) (&back(0, 0))[i] = any(random);

    // In about three scenes of ten there is no full-screen opaque backdrop, so old back-buffer
    // contents can remain visible beneath the objects.
    if (percent(random) < 70) {
      wm_object_entry* o = object(0, 0, scene.width, scene.height, opaque, 0);
      for (int i = 0; i < scene.width * scene.height; ++i)
        pixels(o)[i] = 0xff000000u | colour(random);
    }
    // Objects and rectangles may hang over any edge or miss the screen altogether: on a width of
    // 40, x runs from -20 to 40, and 40 is already past the last column.
    std::uniform_int_distribution<int> x(-scene.width / 2, scene.width),
        y(-scene.height / 2, scene.height), w(1, scene.width), h(1, scene.height);
    const int count = std::uniform_int_distribution<int>(0, 8)(random);
    for (int n = 0; n < count; ++n) {
      const int kind = percent(random);
      const bool is_transparent = kind < 50;
      uint16_t object_flags = is_transparent ? transparent : opaque;
      // Multiples of five are a fifth of the draws, ten below 50 and ten above, so transparent and
      // opaque objects are hidden equally often.
      if (kind % 5 == 0) object_flags &= uint16_t(~WM_OBJECT_FLAG_VISIBLE);
      wm_object_entry* o = object(x(random), y(random), w(random), h(random), object_flags, 0);
      for (int i = 0; i < o->width * o->height; ++i) {
        uint32_t alpha = 255;
        if (is_transparent) {
          const int pick = percent(random);
          // Fully clear and fully solid pixels get a quarter of the draws each, since an even draw
          // over 0 to 255 would hardly ever produce them.
          alpha = pick < 25   ? 0
                  : pick < 50 ? 255
                              : std::uniform_int_distribution<uint32_t>(1, 254)(random);
        }
        pixels(o)[i] = alpha << 24 | colour(random);
      }
    }
    // The count is tested first because object_count - 1 would wrap around on an empty list.
    for (int n = std::uniform_int_distribution<int>(0, 3)(random); n > 0 && wm->object_count > 0;
         --n) {
      wm_object_move_up(wm->object_list[std::uniform_int_distribution<uint64_t>(
          0, wm->object_count - 1)(random)]);
    }

    // Damage: rectangles appended directly, and objects asking to be redrawn or hidden.
    for (int n = std::uniform_int_distribution<int>(0, 4)(random); n > 0; --n) {
      // Kept in variables because the zone list and the damage map must receive the same
      // rectangle.
      const int rx = x(random), ry = y(random), rw = w(random), rh = h(random);
      wm_zone_insert_rect(int16_t(rx), int16_t(ry), 0, int16_t(rw), int16_t(rh));
      mark(scene, rx, ry, rw, rh);
    }
    // Of a hundred draws, 0 to 9 hide the object, 10 to 39 redraw it and the rest leave it alone.
    // Hiding damages the whole rectangle too, as whatever lies below has to be painted again.
    for (wm_object_entry* o : stacking()) {
      const int pick = percent(random);
      if (pick >= 40) continue;
      wm_flags_set(o->descriptor, pick < 10 ? WM_OBJECT_FLAG_HIDE : WM_OBJECT_FLAG_FLUSH);
      mark(scene, o->x, o->y, o->width, o->height);
    }

    // Installed after the objects are made, so the failures strike the frame and not the building
    // of the scene.
    if (GetParam() == Variant::malloc_fails)
      p().malloc_fails = [](uint64_t, uint64_t) { return true; };
    // The loop stops with one slot free. From such a list the whole screen is expected to be
    // repainted, not just the requested rectangles, so the entire map is marked.
    if (GetParam() == Variant::full_zone_list) {
      while (wm->zone_count + 1 < wm_zone_capacity) wm_zone_insert_rect(0, 0, 0, 1, 1);
      scene.damaged.assign(scene.damaged.size(), true);
    }
    return scene;
  }

  // Clips to the screen with exclusive right and bottom edges: x = -3 and width 10 on a screen 8
  // wide mark columns 0 to 6. A rectangle wholly outside marks nothing.
  static void mark(Scene& scene, int x, int y, int width, int height) {
    for (int r = std::max(y, 0); r < std::min(y + height, scene.height); ++r) {
      for (int c = std::max(x, 0); c < std::min(x + width, scene.width); ++c) {
        scene.damaged[size_t(r) * scene.width + c] = true;
      }
    }
  }

  // The painter's value of one pixel, from the previous back-buffer value up through the visible
  // objects, as they are after the frame's object pass.
  static uint32_t painted(int c, int r, uint32_t value) {
    // Index 0 is the topmost object, so the walk runs from the end of the list to its start.
    // Testing before decrementing keeps the unsigned index valid, also for an empty list.
    for (uint64_t k = wm->object_count; k-- > 0;) {
      const wm_object_entry* o = wm->object_list[k];
      if (!(flags(o) & WM_OBJECT_FLAG_VISIBLE)) continue;
      if (c < o->x || r < o->y || c >= o->x + o->width || r >= o->y + o->height) continue;
      // Pixels are stored by the object's own width and counted from its own corner, so an object
      // at x = -3 shows its column 3 in screen column 0.
      const uint32_t p = pixels(o)[(r - o->y) * o->width + (c - o->x)];
      const uint32_t alpha = p >> 24;
      if (alpha == 255)
        value = p;
      else if (alpha != 0)
        value = lib_color_blend(value, p);
    }
    return value;
  }
};

TEST_P(ComposeOracle, RandomScenesMatchAPainterInsideTheDamageAndStayOutsideIt) {
  std::mt19937 random(1234);
  const int scenes = GetParam() == Variant::full_zone_list ? 20 : 400;
  for (int round = 0; round < scenes; ++round) {
    fake::reset();
    const Scene scene = build(random);
    // Copied before composing, because the painter starts from the old back buffer.
    const std::vector<uint32_t> back_before(&back(0, 0), &back(0, 0) + scene.width * scene.height);
    const std::vector<uint32_t> screen_before = p().framebuffer;
    // Must be worked out before the frame empties the list. Flagged objects may have no zone yet,
    // hence the look at the map; a rectangle off the screen marks nothing yet still counts as a
    // zone.
    const bool composes =
        wm->zone_count != 0 || std::count(scene.damaged.begin(), scene.damaged.end(), true) != 0;

    wm_compose();

    ASSERT_EQ(wm->zone_count, 0u);
    ASSERT_EQ(wm_invariant_broken(), nullptr) << "round " << round;
    EXPECT_EQ(p().sleeps, composes ? 0u : 1u);
    // The pitch is in bytes and can exceed the visible row; the columns beyond the width must keep
    // their contents.
    const uint64_t stride = wm->framebuffer.pitch / 4;
    for (int r = 0; r < scene.height; ++r) {
      for (uint64_t c = 0; c < stride; ++c) {
        const uint64_t at = r * stride + c;
        if (c >= uint64_t(scene.width)) {
          ASSERT_EQ(p().framebuffer[at], screen_before[at]) << "past the row, round " << round;
          continue;
        }
        const size_t i = size_t(r) * scene.width + c;
        if (!scene.damaged[i]) {
          ASSERT_EQ(p().framebuffer[at], screen_before[at]) << c << ", " << r << " round " << round;
          ASSERT_EQ(back(int(c), r), back_before[i]) << c << ", " << r << " round " << round;
          continue;
        }
        // Called after the frame, so objects hidden by it are already skipped.
        const uint32_t expected = painted(int(c), r, back_before[i]);
        ASSERT_EQ(back(int(c), r), expected) << c << ", " << r << " round " << round;
        ASSERT_EQ(p().framebuffer[at], expected & 0xffffffu)
            << c << ", " << r << " round " << round;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ComposeOracle,
                         ::testing::Values(Variant::plain, Variant::malloc_fails,
                                           Variant::full_zone_list),
                         [](const ::testing::TestParamInfo<Variant>& param) {
                           switch (param.param) {
                             case Variant::plain:
                               return "Plain";
                             case Variant::malloc_fails:
                               return "MallocFails";
                             // Covers the last variant and any added later; a new one needs its
                             // own case, since gtest rejects duplicate names.
                             default:
                               return "FullZoneList";
                           }
                         });

}  // namespace
