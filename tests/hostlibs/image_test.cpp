/*
 * Tests the TGA decoder and the image scaler. The decoder is fed files built in memory by a small
 * encoder, so the expected pixels are known for each combination of depth, row order and
 * compression, and guard pixels behind the output reveal writes past its end. Cut and forged files
 * then probe its limits. The scaler returns a buffer that the caller must release with
 * libstd::free.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/libimage.h"
#include "platform/libstd.h"

namespace {

struct Layout {
  int bits;  // 24 or 32
  bool top_origin;
  bool rle;
};

// A TGA file of the given pixels (ARGB, rows from the top), written the way the layout says.
std::vector<uint8_t> make_tga(uint16_t width, uint16_t height, const std::vector<uint32_t>& argb,
                              Layout layout) {
  // Type 10 is run-length coded true colour and type 2 is plain. These twelve bytes, then width
  // and height with the low byte first, the depth and the descriptor make up the 18-byte header.
  std::vector<uint8_t> file = {0, 0, static_cast<uint8_t>(layout.rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0,
                               0, 0};
  file.push_back(static_cast<uint8_t>(width));
  file.push_back(static_cast<uint8_t>(width >> 8));
  file.push_back(static_cast<uint8_t>(height));
  file.push_back(static_cast<uint8_t>(height >> 8));
  file.push_back(static_cast<uint8_t>(layout.bits));
  // In the descriptor, bit 0x20 says that rows start at the top, and the low bits give the number
  // of alpha bits per pixel.
  file.push_back(
      static_cast<uint8_t>((layout.top_origin ? 0x20 : 0) | (layout.bits == 32 ? 8 : 0)));
  std::vector<uint32_t> order;
  for (int r = 0; r < height; ++r) {
    const int row = layout.top_origin ? r : height - 1 - r;
    for (int c = 0; c < width; ++c) order.push_back(argb[row * width + c]);
  }
  // Writing the low byte first gives blue, green, red and then alpha; at 24 bits the loop ends
  // before alpha, which is lost.
  auto put = [&](uint32_t p) {
    for (int i = 0; i < layout.bits / 8; ++i) file.push_back(static_cast<uint8_t>(p >> (8 * i)));
  };
  if (!layout.rle) {
    for (uint32_t p : order) put(p);
    return file;
  }
  for (size_t i = 0; i < order.size();) {
    // A packet holds its count less one in seven bits, so 128 pixels is the most it can carry.
    size_t run = 1;
    while (i + run < order.size() && run < 128 && order[i + run] == order[i]) ++run;
    if (run >= 2) {
      // The top bit marks a repeated pixel. Nine equal pixels, as at the start of the 19-wide
      // picture, give 0x80 | 8 = 0x88 followed by one pixel.
      file.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      put(order[i]);
      i += run;
      continue;
    }
    // Raw pixels run on until two neighbours are equal, so a packet can take the first pixel of
    // the next run and cross a row end. In the 19-wide picture the first raw packet holds the ten
    // remaining pixels of the row and one of the next, leaving a run of eight. The decoder must
    // therefore not expect packets to stop at rows.
    size_t raw = 1;
    while (i + raw < order.size() && raw < 128 && order[i + raw] != order[i + raw - 1]) ++raw;
    file.push_back(static_cast<uint8_t>(raw - 1));
    for (size_t k = 0; k < raw; ++k) put(order[i + k]);
    i += raw;
  }
  return file;
}

// Distinct pixels with runs in them, so that both kinds of run-length packet appear.
std::vector<uint32_t> picture(uint16_t width, uint16_t height) {
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t alpha = (x * 37 + y * 11) & 0xff;
      // The left half is one colour and gives the runs; on the right the red channel follows x, so
      // neighbours always differ.
      pixels.push_back(x < width / 2 ? 0xff102030 : alpha << 24 | (x << 16) | (y << 8) | (x ^ y));
    }
  }
  return pixels;
}

constexpr uint32_t guard = 0xdeadbeef;
constexpr size_t guard_pixels = 64;

TEST(TgaParse, DecodesEveryLayoutToRowsFromTheTop) {
  const uint16_t width = 19, height = 7;
  const std::vector<uint32_t> argb = picture(width, height);
  for (int bits : {24, 32}) {
    for (bool top : {false, true}) {
      for (bool rle : {false, true}) {
        const std::vector<uint8_t> file = make_tga(width, height, argb, {bits, top, rle});
        std::vector<uint32_t> pixels(width * height + guard_pixels, guard);
        ASSERT_EQ(lib_image_tga_parse(file.data(), pixels.data(), file.size()), 1);
        for (size_t i = 0; i < argb.size(); ++i) {
          // A 24-bit file carries no alpha, and its pixels must come out opaque.
          const uint32_t expected = bits == 24 ? (argb[i] | 0xff000000) : argb[i];
          ASSERT_EQ(pixels[i], expected)
              << "bits " << bits << " top " << top << " rle " << rle << " pixel " << i;
        }
        for (size_t i = argb.size(); i < pixels.size(); ++i) ASSERT_EQ(pixels[i], guard);
      }
    }
  }
}

TEST(TgaParse, TruncatedFilesNeverWritePastTheHeadersSize) {
  const uint16_t width = 12, height = 9;
  const std::vector<uint32_t> argb = picture(width, height);
  for (bool rle : {false, true}) {
    const std::vector<uint8_t> whole = make_tga(width, height, argb, {32, false, rle});
    for (size_t length = 0; length < whole.size(); ++length) {
      // An exact-size copy, so that a read past the end is caught by the sanitizer builds.
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
      std::vector<uint32_t> pixels(width * height + guard_pixels, guard);
      // The result is ignored, because this test only asks that nothing is written past the size
      // in the header. The lengths start at zero, so files cut inside the header are covered too.
      lib_image_tga_parse(cut.data(), pixels.data(), cut.size());
      for (size_t i = width * height; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], guard) << "length " << length;
      }
    }
  }
}

TEST(TgaParse, ShortOrImplausibleFilesAreRefusedUntouched) {
  std::vector<uint32_t> pixels(16, guard);
  // One byte short of a full header.
  const uint8_t header_only[17] = {0, 0, 2};
  EXPECT_EQ(lib_image_tga_parse(header_only, pixels.data(), sizeof header_only), 0);
  // A header that claims 65535 x 65535 pixels over a few bytes of data.
  std::vector<uint8_t> forged = make_tga(2, 2, picture(2, 2), {32, true, true});
  // Bytes 12 to 15 hold width and height. The pixel count they claim still fits in 32 bits, but
  // four bytes for each pixel doesn't, so the size check must not wrap around.
  forged[12] = forged[13] = forged[14] = forged[15] = 0xff;
  EXPECT_EQ(lib_image_tga_parse(forged.data(), pixels.data(), forged.size()), 0);
  for (uint32_t p : pixels) EXPECT_EQ(p, guard);
}

TEST(ImageScale, KeepsAUniformColourAndItsTransparency) {
  for (uint32_t colour : {0xff3e6fc2u, 0x00000000u, 0x80ffffffu}) {
    const std::vector<uint32_t> source(48 * 48, colour);
    uint32_t* scaled = lib_image_scale(source.data(), 48, 48, 16, 16);
    ASSERT_NE(scaled, nullptr);
    // Averaging must give back the exact value in each channel, including at half alpha, where
    // weighting by alpha and dividing it out again could lose a step.
    for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(scaled[i], colour) << i;
    libstd::free(scaled);
  }
}

TEST(ImageScale, TransparentPixelsLendNoColourToTheirNeighbours) {
  // Left half opaque blue, right half transparent red: scaled, no red may show.
  std::vector<uint32_t> source(48 * 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) source[y * 48 + x] = x < 24 ? 0xff0000ff : 0x00ff0000;
  }
  uint32_t* scaled = lib_image_scale(source.data(), 48, 48, 16, 16);
  ASSERT_NE(scaled, nullptr);
  for (int i = 0; i < 16 * 16; ++i) {
    // A fully transparent result shows no colour, so its red is not checked.
    if (scaled[i] >> 24 != 0) {
      EXPECT_EQ((scaled[i] >> 16) & 0xff, 0u) << i;
    }
  }
  libstd::free(scaled);
}

TEST(ImageScale, NoSourceOrNoSizeGivesNothing) {
  const uint32_t one = 0xffffffff;
  EXPECT_EQ(lib_image_scale(nullptr, 48, 48, 16, 16), nullptr);
  // The single pixel is a valid source, so only the zero size can cause the refusal; the same
  // holds for the zero source width below.
  EXPECT_EQ(lib_image_scale(&one, 1, 1, 0, 16), nullptr);
  EXPECT_EQ(lib_image_scale(&one, 0, 1, 16, 16), nullptr);
}

}  // namespace
