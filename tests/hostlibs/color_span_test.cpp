// Every way the colour library blends a run of pixels against the rule applied pixel by pixel with
// lib_color_blend: for every alpha with every pair of channel values, on random runs of every
// length at every alignment, with guard pixels past the run that no way may touch.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "blend_span.h"
#include "platform/libcolor.h"

namespace {

constexpr uint32_t guard_value = 0x5a5a5a5a;
constexpr uint64_t guard = 16;

uint32_t composed(uint32_t background, uint32_t foreground) {
  const uint32_t alpha = foreground >> 24;
  return alpha == 0     ? background
         : alpha == 255 ? foreground
                        : lib_color_blend(background, foreground);
}

std::vector<color_span_kernel> kernels() {
  color_span_kernel list[color_span_kernel_capacity];
  const uint64_t count = color_span_kernels_available(list);
  return {list, list + count};
}

TEST(ColorSpan, EveryWayGivesTheBlendForEveryAlphaAndEveryPairOfChannelValues) {
  // One run for each alpha and foreground value, over every background value; the channels hold
  // different values so that a lane mixed up with its neighbour shows.
  std::vector<uint32_t> foreground(256), background(256), expected(256), got(256);
  for (const color_span_kernel& kernel : kernels()) {
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
      for (uint32_t f = 0; f < 256; ++f) {
        for (uint32_t b = 0; b < 256; ++b) {
          foreground[b] = alpha << 24 | f << 16 | (255 - f) << 8 | ((f * 7) & 0xff);
          background[b] = b << 24 | ((b * 13) & 0xff) << 16 | (255 - b) << 8 | b;
          expected[b] = composed(background[b], foreground[b]);
        }
        got = background;
        kernel.compose(got.data(), foreground.data(), got.size());
        ASSERT_EQ(got, expected) << kernel.name << " alpha " << alpha << " f " << f;
      }
    }
  }
}

TEST(ColorSpan, EveryWayBlendsRandomRunsOfEveryLengthAndTouchesNothingPastThem) {
  std::mt19937 random(31);
  for (const color_span_kernel& kernel : kernels()) {
    for (uint64_t length = 0; length <= 70; ++length) {
      for (uint64_t offset = 0; offset < 4; ++offset) {
        std::vector<uint32_t> foreground(offset + length + guard);
        for (uint32_t& p : foreground) p = static_cast<uint32_t>(random());
        // A few whole-alpha pixels among the random ones.
        for (uint64_t i = offset; i < offset + length; i += 5) {
          foreground[i] = (i % 10 == 0 ? 0xff000000u : 0u) | (foreground[i] & 0xffffffu);
        }
        std::vector<uint32_t> background(offset + length + guard, guard_value);
        for (uint64_t i = offset; i < offset + length; ++i) {
          background[i] = static_cast<uint32_t>(random());
        }
        std::vector<uint32_t> expected = background;
        for (uint64_t i = offset; i < offset + length; ++i) {
          expected[i] = composed(background[i], foreground[i]);
        }
        kernel.compose(background.data() + offset, foreground.data() + offset, length);
        ASSERT_EQ(background, expected) << kernel.name << " length " << length << " at " << offset;
      }
    }
  }
}

TEST(ColorSpan, TheLibraryRunGivesWhatThePixelByPixelWayGives) {
  ASSERT_STREQ(kernels().front().name, "scalar");
  std::mt19937 random(8);
  std::vector<uint32_t> foreground(1000), start(1000);
  for (uint32_t& p : foreground) p = static_cast<uint32_t>(random());
  for (uint32_t& p : start) p = static_cast<uint32_t>(random());
  std::vector<uint32_t> expected = start, got = start;
  kernels().front().compose(expected.data(), foreground.data(), expected.size());
  lib_color_blend_span(got.data(), foreground.data(), got.size());
  EXPECT_EQ(got, expected);
}

}  // namespace
