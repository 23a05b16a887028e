#include <gtest/gtest.h>

#include <cmath>

#include "color_blend.h"
#include "platform/libcolor.h"

namespace {

TEST(ColorBlend, DivisionBy255RoundsToNearestOverTheWholeRange) {
  for (uint32_t x = 0; x <= 255 * 255; ++x) {
    ASSERT_EQ(color_divide_255(x), static_cast<uint32_t>(std::lround(x / 255.0))) << x;
  }
}

TEST(ColorBlend, TransparentKeepsTheBackgroundAndOpaqueReplacesIt) {
  const uint32_t backgrounds[] = {0xff000000, 0xff123456, 0x00ffffff, 0x80a0b0c0};
  const uint32_t colours[] = {0x000000, 0xffffff, 0x654321, 0x00ff00};
  for (uint32_t background : backgrounds) {
    for (uint32_t colour : colours) {
      EXPECT_EQ(lib_color_blend(background, colour), background);
      EXPECT_EQ(lib_color_blend(background, 0xff000000 | colour), 0xff000000 | colour);
    }
  }
}

TEST(ColorBlend, HalfAlphaMixesEachChannelHalfway) {
  struct Case {
    uint32_t background, foreground, expected;
  };
  const Case cases[] = {
      {0xff000000, 0x80ffffff, 0xff808080},  // 255 * 128 / 255
      {0xffffffff, 0x80000000, 0xff7f7f7f},  // 255 * 127 / 255
      {0xff204060, 0x80a0c0e0, 0xff6080a0},  // halfway, each channel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lib_color_blend(c.background, c.foreground), c.expected)
        << std::hex << c.background << " " << c.foreground;
  }
}

}  // namespace
