// The fast pixel rows against the scalar reference, on rows of every width up to a few vector
// blocks, starting at every alignment, with runs of opaque, clear and translucent pixels, and with
// guard pixels on both sides that no kernel may touch.
#include "platform/libcolor.h"
#include "wm/pixel_row.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Guard pixels on each side of a destination row; their value is compared along with the rest, so
// a kernel that writes past either end is caught.
constexpr int guard = 8;
constexpr uint32_t guard_value = 0x5a5a5a5a;

// Runs of each kind, so that whole blocks of one kind occur as well as blocks that mix them.
std::vector<uint32_t> pixels(std::mt19937& random, int count) {
  std::vector<uint32_t> row;
  std::uniform_int_distribution<uint32_t> colour(0, 0xffffff), partial(1, 254), any(0, 255);
  std::uniform_int_distribution<int> kind(0, 3), length(1, 12);
  while (int(row.size()) < count) {
    const int k = kind(random);
    for (int n = length(random); n > 0 && int(row.size()) < count; --n) {
      // Kind 0 is opaque, 1 clear, 2 translucent with alpha 1 to 254, and 3 draws a fresh alpha
      // for each pixel, so one run can mix all of these. The colour bits stay random even under
      // alpha 0, where a kernel must ignore them.
      const uint32_t alpha = k == 0 ? 255 : k == 1 ? 0 : k == 2 ? partial(random) : any(random);
      row.push_back(alpha << 24 | colour(random));
    }
  }
  return row;
}

// The scalar kernel is expected at the front, and the tests use front() as their reference; the
// first test checks its name.
std::vector<wm_pixel_row_kernels> kernels() {
  wm_pixel_row_kernels list[wm_pixel_row_kernel_capacity];
  const uint64_t count = wm_pixel_row_kernels_available(list);
  return {list, list + count};
}

TEST(PixelRow, TheScalarReferenceComposesAndCopiesByTheAlphaRule) {
  const wm_pixel_row_kernels scalar = kernels().front();
  ASSERT_STREQ(scalar.name, "scalar");
  uint32_t below[3] = {0xff102030, 0xff405060, 0x80708090};
  // One pixel for each case of the rule: alpha 0 leaves the destination although its colour bits
  // are set, alpha 255 replaces it, and anything between goes through lib_color_blend.
  const uint32_t source[3] = {0x00ffffff, 0xffabcdef, 0x80000000};
  scalar.compose(below, source, 3);
  EXPECT_EQ(below[0], 0xff102030u);
  EXPECT_EQ(below[1], 0xffabcdefu);
  EXPECT_EQ(below[2], lib_color_blend(0x80708090, 0x80000000));
  uint32_t copied[3] = {};
  // The copy drops the alpha byte: 0xff102030 becomes 0x00102030.
  scalar.sync(copied, below, 3);
  EXPECT_EQ(copied[0], 0x102030u);
  EXPECT_EQ(copied[1], 0xabcdefu);
}

TEST(PixelRow, EveryFastKernelMatchesTheScalarOneAtEveryWidthAndAlignment) {
  const std::vector<wm_pixel_row_kernels> all = kernels();
  ASSERT_GE(all.size(), 2u) << "the baseline vector kernel is always there";
  std::mt19937 random(99);
  for (const wm_pixel_row_kernels& fast : all) {
    for (int width = 0; width <= 33; ++width) {
      // Shifts source and destination together by 0 to 3 pixels, that is 0 to 12 bytes, so that
      // rows start off a 16-byte boundary too.
      for (int offset = 0; offset < 4; ++offset) {
        for (int round = 0; round < 8; ++round) {
          const std::vector<uint32_t> source = pixels(random, width + offset);
          // The row starts at guard + offset and is width long, so the right guard begins directly
          // after its last pixel and even one pixel too many is seen. The offset pixels before the
          // row are compared as well.
          std::vector<uint32_t> start = pixels(random, width + offset + 2 * guard);
          for (int g = 0; g < guard; ++g) start[g] = start[start.size() - 1 - g] = guard_value;
          std::vector<uint32_t> expected = start, got = start;
          all.front().compose(expected.data() + guard + offset, source.data() + offset, width);
          fast.compose(got.data() + guard + offset, source.data() + offset, width);
          ASSERT_EQ(got, expected)
              << fast.name << " compose, width " << width << ", offset " << offset;

          // Both buffers go back to the same start, so that the copy is judged on its own and not
          // on what compose left.
          expected = start;
          got = start;
          all.front().sync(expected.data() + guard + offset, source.data() + offset, width);
          fast.sync(got.data() + guard + offset, source.data() + offset, width);
          ASSERT_EQ(got, expected)
              << fast.name << " sync, width " << width << ", offset " << offset;
        }
      }
    }
  }
}

TEST(PixelRow, LongRowsOfOneKindAndOfMixedRunsMatchTheScalarOne) {
  std::mt19937 random(5);
  const std::vector<wm_pixel_row_kernels> all = kernels();
  for (uint32_t alpha : {0u, 255u, 128u}) {
    // 1024 divides evenly into blocks of 4, 8 or 16 pixels, while 1031 leaves 7 pixels over for
    // the end of the row.
    for (int width : {1024, 1031}) {
      std::vector<uint32_t> source = pixels(random, width);
      for (uint32_t& p : source) p = alpha << 24 | (p & 0xffffff);
      // In the clear and opaque rows this breaks an otherwise uniform run, so a kernel may not
      // judge a whole row by its beginning.
      source[width / 2] = 0x40123456;  // one translucent pixel inside a long run
      const std::vector<uint32_t> start = pixels(random, width);
      for (const wm_pixel_row_kernels& fast : all) {
        std::vector<uint32_t> expected = start, got = start;
        all.front().compose(expected.data(), source.data(), width);
        fast.compose(got.data(), source.data(), width);
        ASSERT_EQ(got, expected) << fast.name << " alpha " << alpha << " width " << width;
      }
    }
  }
}

TEST(PixelRow, TheChosenKernelIsOneOfThoseAvailable) {
  std::mt19937 random(17);
  const std::vector<uint32_t> source = pixels(random, 300);
  const std::vector<uint32_t> start = pixels(random, 300);
  std::vector<uint32_t> expected = start, got = start;
  kernels().front().compose(expected.data(), source.data(), 300);
  // Only the results are compared: whichever kernel the dispatching function picked, it has to
  // agree with the scalar one.
  wm_pixel_row_compose(got.data(), source.data(), 300);
  EXPECT_EQ(got, expected);
  kernels().front().sync(expected.data(), source.data(), 300);
  wm_pixel_row_sync(got.data(), source.data(), 300);
  EXPECT_EQ(got, expected);
}

}  // namespace
