// The first composition after start-up draws the whole screen.
#include "scene_fixture.h"
#include "wm/compose.h"
#include "wm/invariants.h"

namespace {

using FirstPicture = SceneTest;

TEST_F(FirstPicture, ShowsTheGradientThePanelAndTheCursor) {
  start();
  p().mouse.x = 512;  // where the cursor starts
  p().mouse.y = 384;
  wm_frame();
  EXPECT_EQ(wm->zone_count, 0u);
  EXPECT_EQ(p().sleeps, 0u);
  EXPECT_EQ(wm_invariant_broken(), nullptr);

  const struct {
    int row;
    uint32_t level;
  } rows[] = {{0, 40}, {383, 24}, {384, 23}, {745, 8}};
  for (const auto& r : rows) {
    for (int x : {0, 511, 1023}) EXPECT_EQ(p().screen(x, r.row), r.level * 0x010101u) << r.row;
  }
  // Row 767 is the panel's; the gradient's last row lies under it.
  EXPECT_EQ(pixel(wm->object_workbench, 0, 767), 0xff080808u);

  // The panel, with the three bars of the menu button, which the panel's first redraw leaves alone:
  // the fake font draws a bar in column 3 of each 8-pixel cell, rows 2 to 13, here centred on
  // column 11 of row 3, so its cells start at column -1.
  for (int y = 746; y < 768; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const int row = y - 746 - 3;
      const bool bar = row >= 2 && row < 14 && x < 23 && (x + 1) % 8 == 3;
      ASSERT_EQ(p().screen(x, y), bar ? 0xffffffu : 0x202020u) << x << ", " << y;
    }
  }

  // The built-in cursor: white, 16 x 32, at the screen's middle, over the gradient.
  for (int y = 384; y < 416; ++y) {
    for (int x = 512; x < 528; ++x) ASSERT_EQ(p().screen(x, y), 0xffffffu) << x << ", " << y;
  }
  EXPECT_EQ(p().screen(511, 384), 23 * 0x010101u);
  EXPECT_EQ(p().screen(528, 400), pixel(wm->object_workbench, 528, 400) & 0xffffffu);

  const uint64_t stride = p().pitch / 4;
  for (int y = 0; y < 768; ++y) {
    for (uint64_t x = 0; x < stride; ++x) {
      const uint32_t v = p().framebuffer[y * stride + x];
      if (x < 1024) {
        ASSERT_EQ(v >> 24, 0u) << x << ", " << y;
      } else {
        ASSERT_EQ(v, 0xdeadbeefu) << "past the row at " << x << ", " << y;
      }
    }
  }
}

TEST_F(FirstPicture, TheNextCompositionWithoutRequestsSleeps) {
  start();
  wm_compose();
  wm_compose();
  EXPECT_EQ(p().sleeps, 1u);
}

}  // namespace
