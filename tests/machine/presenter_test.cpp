// When the window shows the framebuffer. Time is given to the presenter, never read.
#include "presenter.h"

#include "screen_fixture.h"

namespace {

using machine::clock;
using machine::presenter;
using namespace std::chrono_literals;

// Each test starts after a first turn at 0 ms has shown the whole screen, so the bands that later
// turns report come from changes made in the test itself.
class Presenter : public SmallScreen {
 protected:
  void SetUp() override {
    SmallScreen::SetUp();
    const machine::presentation first = turn(frames, 0ms);
    ASSERT_TRUE(first.show && first.whole) << "the first turn shows the whole screen";
  }

  // Runs one turn at an offset from start. Callers pass ++frames to say that the window manager
  // drew since the last turn, and plain frames to say that it did not; the input count is taken
  // from the fixture as it stands.
  machine::presentation turn(uint64_t drawn, clock::duration at, bool redraw = false) {
    return picture.turn(shown, start + at, drawn, input, redraw);
  }

  presenter picture;
  // Read once, as an origin; the tests reach every other moment by adding to it, so none of them
  // sleeps.
  clock::time_point start = clock::now();
  uint64_t frames = 0;
  uint64_t input = 0;
};

TEST_F(Presenter, ShowsOnlyAfterTheWindowManagerDrew) {
  put(1, 1, 0xff00ff00);
  EXPECT_FALSE(turn(frames, 100ms).show) << "no frame drew: the framebuffer is not looked at";
  // The pixel was changed before the turn at 100 ms, yet it is still reported here: a turn without
  // a new frame does not use the change up.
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
  // Shown at 100 ms and asked at 110 ms, so 10 ms of the interval are gone and the rest is left to
  // wait.
  EXPECT_EQ(picture.wait(start + 110ms), presenter::refresh_interval - 10ms)
      << "until the refresh interval is over, to the microsecond";
  // The frame count is not raised here: the frame was already reported at 110 ms, and the
  // presenter has to remember that it still owes a showing. Exactly one interval after the last
  // one is late enough.
  const machine::presentation later = turn(frames, 100ms + presenter::refresh_interval);
  EXPECT_TRUE(later.show) << "the change waited, and shows once the interval is over";
  EXPECT_EQ(later.bands, (std::vector<machine::screen_band>{{2, 2, 1, 1}}));
}

// No fixed grid: a frame a refresh or more after the last presentation is shown in the turn that
// sees it, however far that is from a multiple of the refresh.
TEST_F(Presenter, AFrameAfterAQuietRefreshIsShownAtOnce) {
  put(1, 1, 0xff00ff00);
  ASSERT_TRUE(turn(++frames, 100ms).show);
  put(2, 2, 0xff00ff00);
  const auto off_the_grid = 100ms + presenter::refresh_interval + 3ms + 300us;
  EXPECT_TRUE(turn(++frames, off_the_grid).show);
  EXPECT_EQ(picture.wait(start + off_the_grid), presenter::refresh_interval) << "idle again";
}

struct wait_case {
  const char* what;
  bool frame_after_input;  // a turn after the input's sees the window manager's frame
  clock::duration since_input;
  clock::duration wait;
};

TEST_F(Presenter, LooksOftenUntilTheFrameThatAnswersInputThenEveryMillisecondForAWhile) {
  // The limits belong to the later phase: one microsecond before prompt_for the wait is still
  // prompt_look, and at prompt_for it is eager_look. The same holds for eager_after_input, after
  // which the wait is a full refresh interval.
  const wait_case cases[] = {
      {"at once", false, 0ms, presenter::prompt_look},
      {"no frame yet", false, presenter::prompt_for - 1us, presenter::prompt_look},
      {"no frame came: the input drew nothing", false, presenter::prompt_for,
       presenter::eager_look},
      {"the frame came", true, 1ms, presenter::eager_look},
      {"still eager", true, presenter::eager_after_input - 1us, presenter::eager_look},
      {"idle again", true, presenter::eager_after_input, presenter::refresh_interval},
      {"idle again without a frame", false, presenter::eager_after_input,
       presenter::refresh_interval},
  };
  auto at = 1s;
  for (const wait_case& c : cases) {
    // Each row moves on a second and raises the input count, so it starts a new wait for an answer
    // whatever the row before it left behind.
    at += 1s;
    ++input;
    turn(frames, at);
    // The frame draws nothing new, so the turn that sees it shows nothing and waits no refresh.
    if (c.frame_after_input) {
      EXPECT_FALSE(turn(++frames, at + 200us).show) << c.what;
    }
    EXPECT_EQ(picture.wait(start + at + c.since_input), c.wait) << c.what;
  }
}

// A frame counted in the same turn as the input may have been drawn before it, so the wait stays
// at prompt_look until a later turn reports another frame.
TEST_F(Presenter, AFrameSeenInTheTurnOfTheInputDoesNotAnswerIt) {
  ++input;
  turn(++frames, 1s);
  EXPECT_EQ(picture.wait(start + 1s + 1ms), presenter::prompt_look);
  turn(++frames, 1s + 1ms);
  EXPECT_EQ(picture.wait(start + 1s + 1ms), presenter::eager_look);
}

TEST_F(Presenter, AWindowUncoveredIsShownWholeWithoutAChange) {
  // Nothing was drawn and no pixel changed, so the redraw flag alone causes this showing.
  const machine::presentation redraw = turn(frames, 100ms, true);
  EXPECT_TRUE(redraw.show && redraw.whole);
  EXPECT_TRUE(redraw.bands.empty()) << "nothing changed on the screen itself";
  put(1, 1, 0xff00ff00);
  EXPECT_FALSE(turn(++frames, 200ms).whole) << "a drawn frame is shown in its changed parts";
}

}  // namespace
