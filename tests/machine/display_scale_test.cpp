#include "display_scale.h"

#include <gtest/gtest.h>

namespace machine {
namespace {

TEST(DisplayScale, TheScreenTakesTheLargestWholeScaleThatFitsCentredInTheWindow) {
  struct fit_case {
    int screen_width, screen_height, window_width, window_height;
    screen_placement expected;
  };
  const fit_case cases[] = {
      // Exactly 1:1, 2:1 and 3:1.
      {1024, 768, 1024, 768, {1, 0, 0, 1024, 768}},
      {1024, 768, 2048, 1536, {2, 0, 0, 2048, 1536}},
      {320, 200, 960, 600, {3, 0, 0, 960, 600}},
      // Between two scales: the smaller, with bars around it.
      {1024, 768, 2047, 1536, {1, 511, 384, 1024, 768}},
      {1024, 768, 1500, 1000, {1, 238, 116, 1024, 768}},
      {640, 480, 1920, 1080, {2, 320, 60, 1280, 960}},
      // The narrower side decides: wide and tall windows.
      {320, 200, 3000, 400, {2, 1180, 0, 640, 400}},
      {320, 200, 640, 3000, {2, 0, 1300, 640, 400}},
      // Smaller than the screen: 1:1 from the top-left corner, cut at the far edges.
      {1024, 768, 800, 600, {1, 0, 0, 1024, 768}},
      {1024, 768, 2000, 700, {1, 488, 0, 1024, 768}},
      // The smallest and largest screens the machine takes.
      {64, 64, 1000, 1000, {15, 20, 20, 960, 960}},
      {8192, 8192, 8192, 8192, {1, 0, 0, 8192, 8192}},
  };
  for (const fit_case& c : cases) {
    const screen_placement got =
        place_screen(c.screen_width, c.screen_height, c.window_width, c.window_height);
    SCOPED_TRACE(::testing::Message() << c.screen_width << "x" << c.screen_height << " in "
                                      << c.window_width << "x" << c.window_height);
    EXPECT_EQ(got.scale, c.expected.scale);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

TEST(DisplayScale, ThePointerMapsToTheScreenPixelUnderIt) {
  // 640 x 480 at scale 2 in 1920 x 1080: the screen from (320, 60) to (1600, 1020).
  const screen_placement placed = place_screen(640, 480, 1920, 1080);
  struct point_case {
    int window_x, window_y, screen_x, screen_y;
  };
  const point_case cases[] = {
      {320, 60, 0, 0},
      {321, 61, 0, 0},
      {322, 62, 1, 1},
      {1599, 1019, 639, 479},
      {960, 540, 320, 240},
      {961, 541, 320, 240},
      // Over the bars: the nearest edge pixel, never a pixel off the screen.
      {0, 0, 0, 0},
      {319, 59, 0, 0},
      {1600, 1020, 639, 479},
      {1919, 1079, 639, 479},
      {-50, 600, 0, 270},
      {5000, -5, 639, 0},
  };
  for (const point_case& c : cases) {
    const screen_point got = window_to_screen(placed, c.window_x, c.window_y, 640, 480);
    EXPECT_EQ(got.x, c.screen_x) << c.window_x << "," << c.window_y;
    EXPECT_EQ(got.y, c.screen_y) << c.window_x << "," << c.window_y;
  }
}

TEST(DisplayScale, EveryScreenPixelIsReachedAndEachFromASquareOfScaleSide) {
  for (int scale = 1; scale <= 4; ++scale) {
    const screen_placement placed = place_screen(64, 64, 64 * scale + 7, 64 * scale + 3);
    ASSERT_EQ(placed.scale, scale);
    int hits[64] = {};
    for (int x = placed.x; x < placed.x + placed.width; ++x) {
      ++hits[window_to_screen(placed, x, placed.y, 64, 64).x];
    }
    for (int column = 0; column < 64; ++column) EXPECT_EQ(hits[column], scale) << column;
  }
}

}  // namespace
}  // namespace machine
