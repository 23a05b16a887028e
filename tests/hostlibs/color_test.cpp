/*
 * Checks alpha blending of packed 32-bit pixels at two levels: the rounding division by 255 alone,
 * then the whole blend built on it. The plain form below uses the same division, so the first test
 * grounds the reference and the exhaustive and random tests then compare the packed form against
 * it. Hand-written cases pin the blend to values that depend on neither form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "color_blend.h"
#include "platform/libcolor.h"

namespace {

// The blend written channel by channel, the form the packed one must reproduce bit for bit.
uint32_t plain_blend(uint32_t background, uint32_t foreground) {
  const uint32_t alpha = foreground >> 24;
  const uint32_t rest = 255 - alpha;
  uint32_t result = 0;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    const uint32_t f = (foreground >> shift) & 0xff;
    const uint32_t b = (background >> shift) & 0xff;
    // The two weights add up to 255, so the dividend is at most 255 * 255, the end of the range
    // the division test covers.
    result |= color_divide_255(f * alpha + b * rest) << shift;
  }
  // The sum can't carry out of the top byte: the background's share is at most rest, and alpha +
  // rest is 255.
  return result | (alpha + color_divide_255((background >> 24) * rest)) << 24;
}

TEST(ColorBlend, DivisionBy255RoundsToNearestOverTheWholeRange) {
  for (uint32_t x = 0; x <= 255 * 255; ++x) {
    // No tie can arise, since 255 is odd and x / 255 never ends in exactly one half.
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

TEST(ColorBlend, PackedChannelsGiveThePlainResultForEveryChannelValueAndAlpha) {
  // Every alpha with every pair of channel values, in every channel position at once (the green
  // channel runs the other way, so that neighbouring halves hold different values).
  for (uint32_t alpha = 0; alpha < 256; ++alpha) {
    for (uint32_t f = 0; f < 256; ++f) {
      for (uint32_t b = 0; b < 256; ++b) {
        // Multiplying by an odd number modulo 256 permutes the byte values, so the blue channel
        // also meets every pair, in another order than red.
        const uint32_t foreground = alpha << 24 | f << 16 | (255 - f) << 8 | ((f * 7) & 0xff);
        const uint32_t background = b << 24 | b << 16 | (255 - b) << 8 | ((b * 13) & 0xff);
        ASSERT_EQ(color_blend(background, foreground), plain_blend(background, foreground))
            << std::hex << background << " " << foreground;
      }
    }
  }
}

TEST(ColorBlend, PackedChannelsGiveThePlainResultOnRandomAndEdgePixels) {
  std::mt19937 random(2024);
  // The fixed seed repeats the same million or so pairs on every run, so a failure can be
  // reproduced.
  for (int i = 0; i < 1 << 20; ++i) {
    const auto background = static_cast<uint32_t>(random());
    const auto foreground = static_cast<uint32_t>(random());
    ASSERT_EQ(lib_color_blend(background, foreground), plain_blend(background, foreground))
        << std::hex << background << " " << foreground;
  }
  const uint32_t edges[] = {0x00000000, 0xffffffff, 0x01010101, 0xfefefefe, 0x7f7f7f7f,
                            0x80808080, 0xff00ff00, 0x00ff00ff, 0x01fe01fe, 0xfe01fe01};
  for (uint32_t background : edges) {
    for (uint32_t foreground : edges) {
      EXPECT_EQ(lib_color_blend(background, foreground), plain_blend(background, foreground))
          << std::hex << background << " " << foreground;
    }
  }
}

}  // namespace
