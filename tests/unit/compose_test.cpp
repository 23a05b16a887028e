/*
 * Runs the steps of a composition one at a time on small 40 x 30 scenes and checks the pixels each
 * leaves behind. Zones are first assigned to objects by wm_zone, then wm_fill paints them into the
 * back buffer, and wm_sync copies them to the framebuffer. The sync has to come last, because it
 * empties the zone list that the fill reads.
 */
#include "wm/compose.h"

#include "platform/libcolor.h"
#include "scene_fixture.h"

namespace {

constexpr uint32_t window_blue = 0xff0000ffu;
constexpr uint32_t cursor_white = 0xffffffffu;
// The colour bits are not zero, so a clear pixel copied by mistake would show.
constexpr uint32_t cursor_clear = 0x00123456u;
constexpr uint32_t cursor_half_red = 0x80ff0000u;

class Fill : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    screen(40, 30);
    background = object(0, 0, 40, 30, opaque, 0xff101010);
    window = object(5, 5, 20, 20, opaque, window_blue);
    cursor = object(10, 10, 3, 2, WM_OBJECT_FLAG_CURSOR | transparent, 0);
    for (int y = 0; y < 2; ++y) {
      pixel(cursor, 0, y) = cursor_white;
      pixel(cursor, 1, y) = cursor_clear;
      pixel(cursor, 2, y) = cursor_half_red;
    }
    // A grey that no object uses marks the pixels nothing has painted.
    std::fill_n(&back(0, 0), 40 * 30, 0xff777777u);
  }

  // The zone is added without an object, and wm_fill skips such zones, so wm_zone has to run in
  // between.
  void compose(int x, int y, int width, int height) {
    add_zone(x, y, width, height);
    wm_zone();
    wm_fill();
  }

  wm_object_entry* background = nullptr;
  wm_object_entry* window = nullptr;
  wm_object_entry* cursor = nullptr;
};

TEST_F(Fill, TheCursorOverAWindowCopiesSkipsAndBlendsByAlpha) {
  compose(8, 8, 10, 10);
  for (int y = 10; y < 12; ++y) {
    EXPECT_EQ(back(10, y), cursor_white);
    EXPECT_EQ(back(11, y), window_blue);
    EXPECT_EQ(back(12, y), lib_color_blend(window_blue, cursor_half_red));
  }
  EXPECT_EQ(back(9, 10), window_blue);
  EXPECT_EQ(back(13, 11), window_blue);
  EXPECT_EQ(back(8, 8), window_blue);
  EXPECT_EQ(back(7, 7), 0xff777777u) << "outside the zone";
  // Whatever the fill allocated has been freed again.
  EXPECT_EQ(p().malloc_blocks(), 0u);
}

TEST_F(Fill, WithoutItsScratchArrayTheSameZonesAreComposedInTheSameOrder) {
  p().malloc_fails = [](uint64_t, uint64_t) { return true; };
  compose(8, 8, 10, 10);
  EXPECT_EQ(back(10, 10), cursor_white);
  EXPECT_EQ(back(11, 10), window_blue);
  EXPECT_EQ(back(12, 11), lib_color_blend(window_blue, cursor_half_red));
  EXPECT_EQ(back(9, 17), window_blue);
  // The one refused request shows that the path without the array was taken.
  EXPECT_EQ(p().malloc_calls, 1u);
}

// Window pixel (3, 3) lands on screen at (8, 8). The grey there, instead of the background's
// 0x101010, shows that nothing is painted beneath an opaque object, even where its own pixels are
// clear.
TEST_F(Fill, AnOpaqueObjectsClearPixelKeepsWhatTheBackBufferHeld) {
  pixel(window, 3, 3) = 0x00ff00ffu;
  pixel(window, 4, 3) = 0x40ff00ffu;
  compose(5, 5, 20, 20);
  EXPECT_EQ(back(8, 8), 0xff777777u);
  EXPECT_EQ(back(9, 8), lib_color_blend(0xff777777u, 0x40ff00ffu));
  EXPECT_EQ(back(10, 8), window_blue);
}

TEST_F(Fill, UnassignedAndEmptyZonesComposeNothing) {
  add_zone(0, 0, 0, 30, background);
  add_zone(0, 0, 40, 0, background);
  // This zone has an area but no object; wm_zone is left out because it would assign one.
  add_zone(1, 1, 5, 5);
  wm_fill();
  EXPECT_EQ(back(0, 0), 0xff777777u);
  EXPECT_EQ(back(3, 3), 0xff777777u);
}

using Sync = SceneTest;

TEST_F(Sync, CopiesRowsAtThePitchWithTheTopByteClearedAndEmptiesTheList) {
  screen(40, 30);
  // Without spare columns at the end of a row, the check beyond column 39 would test nothing.
  ASSERT_GT(wm->framebuffer.pitch, 40u * 4);
  for (int y = 0; y < 30; ++y) {
    // Each pixel encodes its position: column 30 of row 2 holds 0x8000021e and must arrive as
    // 0x0000021e.
    for (int x = 0; x < 40; ++x) back(x, y) = 0x80000000u | uint32_t(y << 8 | x);
  }
  wm_object_entry* window = object(0, 0, 40, 30, opaque, 0);
  add_zone(30, 2, 10, 3, window);
  add_zone(0, 20, 5, 10);  // unassigned: copied too
  wm_sync();
  EXPECT_EQ(wm->zone_count, 0u);
  const uint64_t stride = wm->framebuffer.pitch / 4;
  for (int y = 0; y < 30; ++y) {
    for (uint64_t x = 0; x < stride; ++x) {
      const bool in_zone = (x >= 30 && x < 40 && y >= 2 && y < 5) || (x < 5 && y >= 20);
      const uint32_t expected = in_zone ? uint32_t(y << 8 | int(x)) : 0xdeadbeefu;
      ASSERT_EQ(p().framebuffer[y * stride + x], expected) << x << ", " << y;
    }
  }
}

TEST_F(Sync, EmptiesTheListAlsoWhenNothingWasCopied) {
  screen(40, 30);
  add_zone(0, 0, 0, 0);
  wm_sync();
  EXPECT_EQ(wm->zone_count, 0u);
  EXPECT_EQ(p().screen(0, 0), 0xdeadbeefu);
}

// A transparent copy overlaps the zone below it; the de-overlap in the copy may leave unassigned
// pieces of the composed area, which must reach the screen too.
TEST_F(Sync, EveryComposedPixelReachesTheScreen) {
  screen(40, 30);
  object(0, 0, 40, 30, opaque, 0xff101010);
  object(5, 5, 20, 20, opaque, window_blue);
  // Half transparent and reaching two rows above the window, so it overlaps both the window and
  // the bare background.
  object(10, 3, 20, 20, transparent, 0x80ff0000u);
  add_zone(0, 0, 40, 30);
  wm_zone();
  wm_fill();
  wm_sync();
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(p().screen(x, y), back(x, y) & 0xffffffu) << x << ", " << y;
  }
}

}  // namespace
