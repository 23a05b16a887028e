// The fast pixel rows against the scalar reference, on rectangles of every width up to a few vector
// chunks, starting at every alignment, with runs of opaque, clear and translucent pixels, and with
// guard pixels around every row that no kernel may touch.
#include "wm/pixel_rows.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/libcolor.h"
#include "tests/fake/fake_platform.h"

namespace {

constexpr int guard = 8;
constexpr uint32_t guard_value = 0x5a5a5a5a;

// Runs of each kind, so that whole chunks of one kind occur as well as chunks that mix them.
std::vector<uint32_t> pixels(std::mt19937& random, size_t count) {
  std::vector<uint32_t> list;
  std::uniform_int_distribution<uint32_t> colour(0, 0xffffff), partial(1, 254), any(0, 255);
  std::uniform_int_distribution<int> kind(0, 3), length(1, 80);
  // Runs reach 80 pixels, so that one kind can fill 64 pixels in a row; the last run is cut off at
  // count, and a count of 0 gives an empty list.
  while (list.size() < count) {
    const int k = kind(random);
    for (int n = length(random); n > 0 && list.size() < count; --n) {
      // Kinds 0 to 3 are opaque, clear, translucent (alpha 1 to 254), and a fresh alpha for every
      // pixel.
      const uint32_t alpha = k == 0 ? 255 : k == 1 ? 0 : k == 2 ? partial(random) : any(random);
      list.push_back(alpha << 24 | colour(random));
    }
  }
  return list;
}

// Returns the scalar kernel first; the tests rely on that when they take front() as the reference.
std::vector<wm_pixel_rows_kernels> kernels() {
  wm_pixel_rows_kernels list[wm_pixel_rows_kernel_capacity];
  const uint64_t count = wm_pixel_rows_kernels_available(list);
  return {list, list + count};
}

// A destination of rows with guards on both sides of every row, the first row `lead` pixels into
// the buffer, so that the rows can start anywhere in a cache line.
struct Target {
  uint64_t stride;
  uint64_t lead;
  std::vector<uint32_t> pixels;
  Target(std::mt19937& random, int width, int height, uint64_t first = 0)
      : stride(uint64_t(width) + 2 * guard),
        lead(first),
        pixels(pixels_of(random, lead + stride * height)) {
    for (int r = 0; r < height; ++r) {
      for (int g = 0; g < guard; ++g) {
        pixels[lead + r * stride + g] = pixels[lead + r * stride + stride - 1 - g] = guard_value;
      }
    }
  }
  uint32_t* at(int row) { return pixels.data() + lead + row * stride + guard; }
  static std::vector<uint32_t> pixels_of(std::mt19937& random, uint64_t count) {
    return ::pixels(random, count);
  }
};

TEST(PixelRows, TheScalarReferenceComposesAndCopiesByTheAlphaRule) {
  const wm_pixel_rows_kernels scalar = kernels().front();
  ASSERT_STREQ(scalar.name, "scalar");
  uint32_t below[3] = {0xff102030, 0xff405060, 0x80708090};
  const uint32_t source[3] = {0x00ffffff, 0xffabcdef, 0x80000000};
  // The arguments are destination, its stride, source, its stride, width and height, with strides
  // counted in pixels.
  scalar.compose(below, 3, source, 3, 3, 1);
  EXPECT_EQ(below[0], 0xff102030u);
  EXPECT_EQ(below[1], 0xffabcdefu);
  EXPECT_EQ(below[2], lib_color_blend(0x80708090, 0x80000000));
  uint32_t copied[3] = {};
  scalar.sync(copied, 3, below, 3, 3, 1);
  EXPECT_EQ(copied[0], 0x102030u);
  EXPECT_EQ(copied[1], 0xabcdefu);
}

TEST(PixelRows, EveryFastKernelMatchesTheScalarOneAtEveryWidthAndAlignment) {
  const std::vector<wm_pixel_rows_kernels> all = kernels();
  ASSERT_GE(all.size(), 2u) << "the baseline vector kernel is always there";
  std::mt19937 random(99);
  for (const wm_pixel_rows_kernels& fast : all) {
    for (int width : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,  14,  15, 16,
                      17, 18, 19, 20, 21, 22, 23, 24, 25, 26,  27,  28,  29,  30,  31,  32, 33,
                      63, 64, 65, 71, 72, 73, 95, 96, 97, 127, 128, 129, 130, 200, 1031}) {
      for (int offset = 0; offset < 4; ++offset) {
        const int height = 3;
        const uint64_t source_stride = uint64_t(width) + offset + 5;
        const std::vector<uint32_t> source = pixels(random, source_stride * height);
        const Target start(random, width, height, uint64_t(offset) * 5);

        Target expected = start, got = start;
        all.front().compose(expected.at(0), expected.stride, source.data() + offset, source_stride,
                            width, height);
        fast.compose(got.at(0), got.stride, source.data() + offset, source_stride, width, height);
        ASSERT_EQ(got.pixels, expected.pixels)
            << fast.name << " compose, width " << width << ", offset " << offset;

        expected = start;
        got = start;
        all.front().sync(expected.at(0), expected.stride, source.data() + offset, source_stride,
                         width, height);
        fast.sync(got.at(0), got.stride, source.data() + offset, source_stride, width, height);
        ASSERT_EQ(got.pixels, expected.pixels)
            << fast.name << " sync, width " << width << ", offset " << offset;
      }
    }
  }
}

// A rectangle whose last row ends where its mapping does, the next page inaccessible: a kernel
// that reads or writes a pixel past the row, even to store back what it read, faults here, where
// beside a guard pixel it would go unseen. A zone at the screen's bottom right corner is such a
// rectangle in the back buffer.
class EndOfMapping {
 public:
  explicit EndOfMapping(uint64_t pixels) : bytes_(page_rounded(pixels * 4)) {
    void* block =
        mmap(nullptr, bytes_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    base_ = static_cast<char*>(block);
    mprotect(base_ + bytes_, page, PROT_NONE);
    end_ = reinterpret_cast<uint32_t*>(base_ + bytes_);
  }
  ~EndOfMapping() {
    if (base_ != nullptr) munmap(base_, bytes_ + page);
  }
  EndOfMapping(const EndOfMapping&) = delete;
  EndOfMapping& operator=(const EndOfMapping&) = delete;
  // The last count pixels before the inaccessible page, or null when the mapping failed.
  uint32_t* last(uint64_t count) const { return end_ == nullptr ? nullptr : end_ - count; }

 private:
  static constexpr uint64_t page = 4096;
  static uint64_t page_rounded(uint64_t bytes) { return (bytes + page - 1) / page * page; }
  uint64_t bytes_;
  char* base_ = nullptr;
  uint32_t* end_ = nullptr;
};

TEST(PixelRows, NoKernelTouchesAPixelPastTheLastRowOfItsRectangle) {
  std::mt19937 random(23);
  for (const wm_pixel_rows_kernels& kernel : kernels()) {
    for (int width : {1, 3, 8, 15, 16, 17, 31, 33, 47, 63, 64, 65, 100}) {
      const int height = 3;
      const uint64_t count = uint64_t(width) * height;
      const EndOfMapping source_block(count), destination_block(count);
      uint32_t* source = source_block.last(count);
      uint32_t* destination = destination_block.last(count);
      ASSERT_NE(source, nullptr);
      ASSERT_NE(destination, nullptr);
      const std::vector<uint32_t> picture = pixels(random, count), start = pixels(random, count);
      std::copy(picture.begin(), picture.end(), source);
      std::copy(start.begin(), start.end(), destination);

      std::vector<uint32_t> expected = start;
      kernels().front().compose(expected.data(), uint64_t(width), picture.data(), uint64_t(width),
                                width, height);
      kernel.compose(destination, uint64_t(width), source, uint64_t(width), width, height);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), destination))
          << kernel.name << " compose, width " << width;
      kernel.sync(destination, uint64_t(width), source, uint64_t(width), width, height);
      for (uint64_t i = 0; i < count; ++i) {
        ASSERT_EQ(destination[i], picture[i] & 0xffffffu)
            << kernel.name << " sync, width " << width;
      }
    }
  }
}

TEST(PixelRows, LongRowsOfOneKindWithOneStrayPixelMatchTheScalarOne) {
  std::mt19937 random(5);
  const std::vector<wm_pixel_rows_kernels> all = kernels();
  for (uint32_t alpha : {0u, 255u, 128u}) {
    for (int width : {1024, 1031}) {
      // 7 and 8, and 63 and 64, lie on the two sides of an 8-pixel and a 64-pixel boundary; the
      // others are the first, middle and last pixel of the row.
      for (int stray : {0, 7, 8, 63, 64, width / 2, width - 1}) {
        std::vector<uint32_t> source = pixels(random, width);
        for (uint32_t& p : source) p = alpha << 24 | (p & 0xffffff);
        source[stray] = 0x40123456;
        const std::vector<uint32_t> start = pixels(random, width);
        for (const wm_pixel_rows_kernels& fast : all) {
          std::vector<uint32_t> expected = start, got = start;
          // With a single row there is no next one to step to, so strides of 0 will do.
          all.front().compose(expected.data(), 0, source.data(), 0, width, 1);
          fast.compose(got.data(), 0, source.data(), 0, width, 1);
          ASSERT_EQ(got, expected)
              << fast.name << " alpha " << alpha << " width " << width << " stray at " << stray;
        }
      }
    }
  }
}

// Rows of one translucent colour, as the resize shade paints them, with a pixel of another kind
// or one bit apart at places that fall at the start, the end or the middle of a wide chunk.
TEST(PixelRows, RowsOfOneTranslucentColourMatchTheScalarOneAndBlendEachPixelOnce) {
  const std::vector<wm_pixel_rows_kernels> all = kernels();
  fake::reset();
  // One trial call shows whether the library linked here is the fake that counts blends. If it is
  // not, the pixel comparison still runs and only the counts are left out.
  lib_color_blend(0, 0x80000000);
  const bool counted = fake::platform().blend_calls == 1;
  std::mt19937 random(41);
  // At -1 no stray; at -2 every eighth pixel, the same lane of every vector.
  struct Stray {
    int at;
    uint32_t pixel;  // 0: the colour with its lowest bit flipped
  };
  const Stray strays[] = {{-1, 0},          {-2, 0},          {0, 0},   {63, 0},
                          {64, 0xff00ff00}, {70, 0x00123456}, {100, 0}, {127, 0x7f000000}};
  // Alpha 0x20, then 0x01 and 0xfe, the lowest and highest values that still have to be blended.
  for (uint32_t colour : {0x208ab256u, 0x01000000u, 0xfeffffffu}) {
    for (int width : {64, 65, 128, 200, 1031}) {
      for (const Stray& stray : strays) {
        // The stray would fall outside the row: at width 64 the ones at 64, 70, 100 and 127 are
        // skipped. The negative markers pass.
        if (stray.at >= width) continue;
        std::vector<uint32_t> source(size_t(width) * 2, colour);
        // For 0x208ab256 the flipped neighbour is 0x208ab257, which a kernel comparing whole
        // pixels must not take for the same colour.
        const uint32_t other = stray.pixel == 0 ? colour ^ 1 : stray.pixel;
        // Goes into the second of the two rows, so the first stays uniform and a kernel has to
        // examine each row anew.
        if (stray.at >= 0) source[size_t(stray.at) + size_t(width)] = other;
        for (size_t i = 3; stray.at == -2 && i < source.size(); i += 8) source[i] = other;
        // The number of blends expected. A stray one bit apart is translucent and counts, while an
        // opaque or clear one does not: two rows of 128 with the opaque stray give 255.
        const auto translucent = std::count_if(source.begin(), source.end(), [](uint32_t p) {
          return (p >> 24) != 0 && (p >> 24) != 255;
        });
        const std::vector<uint32_t> start = pixels(random, source.size());
        std::vector<uint32_t> expected = start;
        all.front().compose(expected.data(), uint64_t(width), source.data(), uint64_t(width), width,
                            2);
        for (const wm_pixel_rows_kernels& kernel : all) {
          std::vector<uint32_t> got = start;
          // Cleared for every kernel, since the reference run above and the previous kernel have
          // blended too.
          fake::platform().blend_calls = 0;
          kernel.compose(got.data(), uint64_t(width), source.data(), uint64_t(width), width, 2);
          ASSERT_EQ(got, expected) << kernel.name << std::hex << " colour " << colour << std::dec
                                   << " width " << width << " stray at " << stray.at;
          if (counted) {
            EXPECT_EQ(fake::platform().blend_calls, uint64_t(translucent))
                << kernel.name << " width " << width << " stray at " << stray.at;
          }
        }
      }
    }
  }
  fake::reset();
}

TEST(PixelRows, EveryKernelBlendsEachTranslucentPixelOnceAndNoOther) {
  fake::reset();
  lib_color_blend(0, 0x80000000);
  // Here the count is all that is tested, so without a counting library the test is skipped,
  // unlike the one above, which can still compare pixels.
  if (fake::platform().blend_calls != 1) {
    GTEST_SKIP() << "the colour library of this build does not count its calls";
  }
  std::mt19937 random(23);
  for (const wm_pixel_rows_kernels& kernel : kernels()) {
    for (int width : {5, 8, 16, 56, 64, 200, 1031}) {
      const std::vector<uint32_t> source = pixels(random, size_t(width) * 2);
      std::vector<uint32_t> destination = pixels(random, size_t(width) * 2);
      // Alpha 0 and 255 need no blend, so a kernel that sends such pixels through the library
      // exceeds this number, and one that handles a translucent pixel by other means falls short
      // of it.
      const auto translucent = std::count_if(source.begin(), source.end(), [](uint32_t p) {
        return (p >> 24) != 0 && (p >> 24) != 255;
      });
      fake::platform().blend_calls = 0;
      kernel.compose(destination.data(), uint64_t(width), source.data(), uint64_t(width), width, 2);
      EXPECT_EQ(fake::platform().blend_calls, uint64_t(translucent))
          << kernel.name << " width " << width;
    }
  }
  fake::reset();
}

TEST(PixelRows, TheChosenKernelMatchesTheScalarOne) {
  std::mt19937 random(17);
  const std::vector<uint32_t> source = pixels(random, 300 * 4);
  const std::vector<uint32_t> start = pixels(random, 300 * 4);
  std::vector<uint32_t> expected = start, got = start;
  // Four rows of 300 with strides equal to the width, so the rows lie directly one after another.
  kernels().front().compose(expected.data(), 300, source.data(), 300, 300, 4);
  wm_pixel_rows_compose(got.data(), 300, source.data(), 300, 300, 4);
  EXPECT_EQ(got, expected);
  kernels().front().sync(expected.data(), 300, source.data(), 300, 300, 4);
  // Runs on the two composed buffers, which are equal at this point, so a difference afterwards
  // comes from the copy.
  wm_pixel_rows_sync(got.data(), 300, source.data(), 300, 300, 4);
  EXPECT_EQ(got, expected);
}

}  // namespace
