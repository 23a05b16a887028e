// When the window shows the framebuffer. Time is given to the presenter, never read.
#include "presenter.h"

#include "screen_fixture.h"

namespace {

using machine::clock;
using machine::presenter;
using namespace std::chrono_literals;

class Presenter : public SmallScreen {
 protected:
  void SetUp() override {
    SmallScreen::SetUp();
    ASSERT_TRUE(turn(frames, 0ms).show) << "the first turn shows the whole screen";
  }

  machine::presentation turn(uint64_t drawn, clock::duration at, bool redraw = false) {
    return picture.turn(shown, start + at, drawn, input, redraw);
  }

  presenter picture;
  clock::time_point start = clock::now();
  uint64_t frames = 0;
  uint64_t input = 0;
};

TEST_F(Presenter, ShowsOnlyAfterTheWindowManagerDrew) {
  put(1, 1, 0xff00ff00);
  EXPECT_FALSE(turn(frames, 100ms).show) << "no frame drew: the framebuffer is not looked at";
  const machine::presentation shown_now = turn(++frames, 200ms);
  EXPECT_TRUE(shown_now.show);
  EXPECT_EQ(shown_now.bands, (std::vector<machine::screen_band>{{1, 1, 1, 1}}));
  EXPECT_FALSE(turn(++frames, 300ms).show) << "a frame that changed nothing shows nothing";
}

TEST_F(Presenter, NeverShowsMoreOftenThanTheDisplayRefreshes) {
  put(1, 1, 0xff00ff00);
  ASSERT_TRUE(turn(++frames, 100ms).show);
  put(2, 2, 0xff00ff00);
  EXPECT_FALSE(turn(++frames, 110ms).show) << "10 ms after the last";
  EXPECT_EQ(picture.wait_ms(start + 110ms), 7) << "until the refresh interval is over";
  const machine::presentation later = turn(frames, 100ms + presenter::refresh_interval);
  EXPECT_TRUE(later.show) << "the change waited, and shows once the interval is over";
  EXPECT_EQ(later.bands, (std::vector<machine::screen_band>{{2, 2, 1, 1}}));
}

TEST_F(Presenter, LooksEveryMillisecondForAWhileAfterInput) {
  EXPECT_EQ(picture.wait_ms(start + 1s), 17) << "idle: once a refresh";
  ++input;
  turn(frames, 1s);
  EXPECT_EQ(picture.wait_ms(start + 1s), 1);
  EXPECT_EQ(picture.wait_ms(start + 1s + presenter::eager_after_input - 1ms), 1);
  EXPECT_EQ(picture.wait_ms(start + 1s + presenter::eager_after_input), 17);
}

TEST_F(Presenter, AWindowUncoveredIsShownWholeWithoutAChange) {
  const machine::presentation redraw = turn(frames, 100ms, true);
  EXPECT_TRUE(redraw.show);
  EXPECT_TRUE(redraw.bands.empty()) << "the texture still holds the screen";
}

}  // namespace
