// Which rows of the framebuffer changed since the last look.
#include "screen_changes.h"

#include <atomic>
#include <thread>
#include <vector>

#include "screen_fixture.h"

namespace {

using machine::screen_band;

struct pixel_change {
  int x, y;
};

// The pixels are painted in the order given, and the bands, each x, y, width, height, must come
// back in exactly this order, top to bottom.
struct changes_case {
  const char* what;
  std::vector<pixel_change> changed;
  std::vector<screen_band> bands;
};

using ScreenChanges = SmallScreen;

TEST_F(ScreenChanges, TheFirstLookFindsTheWholeScreen) {
  machine::screen_changes changes;
  EXPECT_EQ(changes.take(shown), (std::vector<screen_band>{{0, 0, width, height}}));
  EXPECT_TRUE(changes.take(shown).empty()) << "nothing changed since";
}

TEST_F(ScreenChanges, BandsCoverTheChangedRowsAndTheirColumns) {
  // In the three-row case the changed columns run from 5 to 12 and the rows from 10 to 12, which
  // gives the single band x 5, y 10, width 8, height 3.
  const changes_case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{7, 4}}, {{7, 4, 1, 1}}},
      {"the corners of a row", {{0, 9}, {39, 9}}, {{0, 9, 40, 1}}},
      {"neighbouring rows make one band", {{5, 10}, {12, 11}, {8, 12}}, {{5, 10, 8, 3}}},
      {"a row between makes two", {{3, 2}, {3, 4}}, {{3, 2, 1, 1}, {3, 4, 1, 1}}},
      {"the last row", {{20, 29}}, {{20, 29, 1, 1}}},
  };
  // The cases share one screen, so the colour keeps counting up across them: a pixel painted with
  // the value it already held would be no change.
  uint32_t colour = 0xff000000;
  for (const changes_case& c : cases) {
    machine::screen_changes changes;
    // A fresh object reports the whole screen first; that result is dropped so the next look shows
    // just the painted pixels.
    changes.take(shown);
    for (const pixel_change& p : c.changed) put(p.x, p.y, ++colour);
    EXPECT_EQ(changes.take(shown), c.bands) << c.what;
    EXPECT_TRUE(changes.take(shown).empty()) << c.what << ": the copy follows the screen";
  }
}

TEST_F(ScreenChanges, APixelWrittenBackToWhatWasShownIsNoChange) {
  machine::screen_changes changes;
  changes.take(shown);
  put(3, 3, 0xff123456);
  // The fixture's new screen holds zeros, so writing 0 restores what the first look copied.
  put(3, 3, 0);
  EXPECT_TRUE(changes.take(shown).empty());
}

// The window manager draws while the machine looks: a row that differs at the comparison and no
// longer differs a moment later must still give bands inside the screen.
TEST_F(ScreenChanges, ARowRedrawnWhileItIsComparedGivesBandsInsideTheScreen) {
  machine::screen_changes changes;
  changes.take(shown);
  std::atomic<bool> done{false};
  std::thread painter([&] {
    // The flag guards no other data, so a relaxed load is enough; the join below waits for the
    // painter to finish.
    for (uint32_t turn = 0; !done.load(std::memory_order_relaxed); ++turn) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) put(x, y, turn & 1 ? 0xff00ff00 : 0);
      }
    }
  });
  for (int look = 0; look < 20000; ++look) {
    for (const screen_band& band : changes.take(shown)) {
      ASSERT_LE(band.x + band.width, width);
      ASSERT_LE(band.y + band.height, height);
      // A band of no width would mean that a row was reported without any column in it.
      ASSERT_GT(band.width, 0);
    }
  }
  done = true;
  painter.join();
}

}  // namespace
