/*
 * Draws text into a pixel area filled with a marker value and then scans the whole area, so that
 * both missing ink and stray writes show. The drawing call gets a pointer to the destination pixel
 * and the row pitch, and returns the width it drew, which must agree with the separate measuring
 * call. Cells are 8 pixels wide and 16 high.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/libfont.h"

namespace {

constexpr uint32_t untouched = 0x12345678;
constexpr uint32_t ink = 0xff00ff00;

// A pixel area with a wide margin, so that a write outside the text's box lands in memory the test
// owns and can see.
struct Area {
  static constexpr int64_t pitch = 400;
  static constexpr int64_t rows = 40;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(pitch * rows, untouched);
  // Coordinates aren't checked, so they must lie inside the area.
  uint32_t* at(int64_t x, int64_t y) { return pixels.data() + y * pitch + x; }
};

struct Box {
  int64_t left, top, width;
  // The right and bottom limits are exclusive: a box at 60 of width 8 holds columns 60 to 67.
  bool holds(int64_t x, int64_t y) const {
    return x >= left && x < left + width && y >= top && y < top + 16;
  }
};

// Every changed pixel lies inside the box and carries the colour; returns how many changed.
int64_t check_inside(Area& area, const Box& box) {
  int64_t changed = 0;
  for (int64_t y = 0; y < Area::rows; ++y) {
    for (int64_t x = 0; x < Area::pitch; ++x) {
      const uint32_t pixel = *area.at(x, y);
      // The marker must differ from the ink, or drawn pixels would count as unchanged.
      if (pixel == untouched) continue;
      ++changed;
      EXPECT_TRUE(box.holds(x, y)) << "pixel written at " << x << "," << y;
      EXPECT_EQ(pixel, ink);
    }
  }
  return changed;
}

TEST(Font, WidthIsEightPixelsPerByteWhateverTheBytes) {
  EXPECT_EQ(lib_font_length_string(1, "", 0), 0u);
  EXPECT_EQ(lib_font_length_string(1, "File Manager", 12), 96u);
  EXPECT_EQ(lib_font_length_string(1, "\x01\xff\x7f", 3), 24u);
}

TEST(Font, EveryGlyphDrawsOnlyInsideItsCell) {
  for (int byte = 0; byte < 256; ++byte) {
    // Where char is signed, bytes from 128 up arrive as negative values, so this also covers glyph
    // lookup for those.
    const char text = static_cast<char>(byte);
    Area area;
    EXPECT_EQ(lib_font(1, &text, 1, ink, area.at(60, 10), Area::pitch, 0), 8u);
    check_inside(area, {60, 10, 8});
    // Stops at the first bad glyph, since the checks inside the scan don't end the test
    // themselves.
    if (testing::Test::HasFailure()) FAIL() << "byte " << byte;
  }
}

TEST(Font, AWholeTextDrawsInsideItsBoxAndReturnsTheWidthMeasured) {
  const std::string text = "Merul v0.635 |||";
  Area area;
  const uint64_t drawn =
      lib_font(1, text.data(), text.size(), ink, area.at(60, 10), Area::pitch, 0);
  EXPECT_EQ(drawn, lib_font_length_string(1, text.data(), text.size()));
  EXPECT_GT(check_inside(area, {60, 10, static_cast<int64_t>(drawn)}), 100);
}

TEST(Font, CentredModeCentresTheBoxOnTheDestination) {
  // The panel's menu button: "|||" centred on column 11 of a 22-pixel button.
  Area area;
  const uint64_t drawn = lib_font(1, "|||", 3, ink, area.at(100 + 11, 3), Area::pitch, 1);
  // Half of 24 lies on each side of column 111, so the box starts at 99, one pixel before the
  // button itself.
  EXPECT_EQ(drawn, 24u);
  EXPECT_GT(check_inside(area, {100 + 11 - 12, 3, 24}), 0);
}

TEST(Font, LettersLeaveInkAndBlanksLeaveNone) {
  Area letters;
  lib_font(1, "Aw", 2, ink, letters.at(0, 0), Area::pitch, 0);
  EXPECT_GT(check_inside(letters, {0, 0, 16}), 20);
  Area blanks;
  // The tab takes a cell like any other byte and leaves it empty.
  lib_font(1, "  \t", 3, ink, blanks.at(0, 0), Area::pitch, 0);
  EXPECT_EQ(check_inside(blanks, {0, 0, 24}), 0);
}

TEST(Font, NothingToDrawWritesNothing) {
  Area area;
  EXPECT_EQ(lib_font(1, "abc", 0, ink, area.at(10, 10), Area::pitch, 0), 0u);
  EXPECT_EQ(lib_font(1, nullptr, 3, ink, area.at(10, 10), Area::pitch, 0), 0u);
  // A box of width zero holds no pixel, so even one write would be reported.
  EXPECT_EQ(check_inside(area, {0, 0, 0}), 0);
}

}  // namespace
