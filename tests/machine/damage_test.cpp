/*
 * Checks damage_finder, which compares each frame it is given with the one before and returns
 * rectangles around what changed, and damage_marks, which keeps such rectangles for a while. A
 * finder holds state between calls: the first take() returns the whole frame and later ones report
 * changes since the previous take(), so the order of painting and taking matters throughout.
 */
#include "damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace machine {
namespace {

// A framebuffer with slack at the end of every row, as the machine's has.
struct frame {
  static constexpr int width = 100, height = 70;
  // 400 bytes of pixels and 64 of slack, so code that steps by the width instead of the pitch goes
  // wrong from the second row on.
  static constexpr uint64_t pitch = width * 4 + 64;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(pitch * height, 0);

  // Nothing is clipped: r must lie inside the frame.
  void paint(const damage_rect& r, uint32_t colour) {
    for (int y = r.y; y < r.y + r.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bytes.data() + y * pitch);
      for (int x = r.x; x < r.x + r.width; ++x) row[x] = colour;
    }
  }
};

// Orders by row, then column, so that a comparison does not depend on the order in which the
// finder returns its rectangles.
std::vector<damage_rect> sorted(std::vector<damage_rect> rects) {
  std::sort(rects.begin(), rects.end(), [](const damage_rect& a, const damage_rect& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return rects;
}

TEST(Damage, TheChangedPixelsAreFoundAsRectanglesAfterAFirstWholeFrame) {
  struct damage_case {
    const char* what;
    std::vector<damage_rect> painted;
    std::vector<damage_rect> found;
  };
  const damage_case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{37, 21, 1, 1}}, {{37, 21, 1, 1}}},
      {"a block inside one square", {{2, 3, 5, 4}}, {{2, 3, 5, 4}}},
      // Across squares along a row and down: one rectangle, cut to the pixels.
      {"a block over four squares", {{10, 10, 20, 15}}, {{10, 10, 20, 15}}},
      {"the right and bottom edges", {{90, 60, 10, 10}}, {{90, 60, 10, 10}}},
      {"two apart", {{0, 0, 3, 3}, {80, 50, 4, 4}}, {{0, 0, 3, 3}, {80, 50, 4, 4}}},
      // Two blocks in the same squares cannot be told apart.
      {"two in one square", {{0, 0, 2, 2}, {5, 5, 2, 2}}, {{0, 0, 7, 7}}},
  };
  // A new screen and finder for each case, so no earlier painting leaks in. In the last case the
  // blocks together span columns and rows 0 to 6, hence one rectangle of 7 by 7.
  for (const damage_case& c : cases) {
    frame screen;
    damage_finder finder;
    EXPECT_EQ(finder.take(screen.bytes.data(), frame::pitch, frame::width, frame::height),
              (std::vector<damage_rect>{{0, 0, frame::width, frame::height}}))
        << c.what;
    for (const damage_rect& r : c.painted) screen.paint(r, 0xff112233);
    EXPECT_EQ(sorted(finder.take(screen.bytes.data(), frame::pitch, frame::width, frame::height)),
              sorted(c.found))
        << c.what;
    EXPECT_TRUE(finder.take(screen.bytes.data(), frame::pitch, frame::width, frame::height).empty())
        << c.what << ": the frame was kept";
  }
}

TEST(Damage, EveryChangedPixelLiesInAFoundRectangleAndNoRectangleIsEmpty) {
  frame screen;
  damage_finder finder;
  finder.take(screen.bytes.data(), frame::pitch, frame::width, frame::height);
  // A fixed seed, so a failing round can be repeated.
  uint32_t seed = 7;
  for (int round = 0; round < 50; ++round) {
    // What the finder saw last, kept to tell which pixels this round changed.
    std::vector<uint8_t> before = screen.bytes;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The shifts drop at least 4 bits, so the values fit an int and the remainders cannot be
      // negative.
      const int x = int(seed >> 8) % frame::width, y = int(seed >> 18) % frame::height;
      // Capped by the space left, as paint() needs: at x = 95 the width is 1 to 5, at x = 99 it is
      // 1.
      const int w = 1 + int(seed >> 4) % std::min(20, frame::width - x);
      const int h = 1 + int(seed >> 12) % std::min(20, frame::height - y);
      screen.paint({x, y, w, h}, seed | 0xff000000u);
    }
    const auto found = finder.take(screen.bytes.data(), frame::pitch, frame::width, frame::height);
    for (const damage_rect& r : found) {
      EXPECT_GT(r.width, 0);
      EXPECT_GT(r.height, 0);
    }
    for (int y = 0; y < frame::height; ++y) {
      for (int x = 0; x < frame::width; ++x) {
        const uint64_t at = y * frame::pitch + uint64_t(x) * 4;
        // Only a missed change fails the test; a rectangle may cover unchanged pixels too.
        if (std::equal(&before[at], &before[at] + 4, &screen.bytes[at])) continue;
        const bool covered = std::any_of(found.begin(), found.end(), [&](const damage_rect& r) {
          return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        });
        EXPECT_TRUE(covered) << "round " << round << ": (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(Damage, MarksLastTheirMomentAndFade) {
  damage_marks marks;
  const auto start = damage_marks::clock::now();
  marks.add({{1, 2, 3, 4}}, start);
  // Times are passed in, so nothing here waits. This mark starts half a span later, which is why
  // half of it is left when the first one ends.
  marks.add({{5, 6, 7, 8}}, start + damage_marks::shown_for / 2);
  auto live = marks.live(start);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_FLOAT_EQ(live[0].left, 1.0f);
  // At exactly shown_for the first mark is already gone.
  live = marks.live(start + damage_marks::shown_for);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].rect, (damage_rect{5, 6, 7, 8}));
  EXPECT_NEAR(live[0].left, 0.5f, 1e-3);
  EXPECT_TRUE(marks.live(start + damage_marks::shown_for * 2).empty());
}

}  // namespace
}  // namespace machine
