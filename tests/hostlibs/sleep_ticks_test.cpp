// The library's clock: where a sleep of so many units ends.
#include <gtest/gtest.h>

#include "host/libstd/ticks.h"

namespace {

using hosted::tick_deadline;

constexpr uint64_t second = 1000000000;

struct tick_case {
  uint64_t now;
  uint64_t units;
  uint64_t ends;
};

TEST(SleepTicks, ASleepEndsOnATickOfTheSixtyHertzClock) {
  const tick_case cases[] = {
      {0, 1, 16666667},                              // tick 1 at 1/60 s, rounded up
      {1, 1, 16666667},                              // just after a tick: the next one
      {16666666, 1, 16666667},                       // just before a tick: that one
      {16666667, 1, 33333334},                       // on a tick: the one after
      {0, 60, second},                               // sixty units are a second
      {5 * second + 100, 2, 5 * second + 33333334},  // two ticks into the sixth second
      {59 * second / 60 + 1, 1, second},             // the last tick of a second is the next second
      // Late in a long uptime, where now * 60 would not fit in 64 bits.
      {uint64_t{400000000} * second, 1, uint64_t{400000000} * second + 16666667},
  };
  for (const tick_case& c : cases) {
    EXPECT_EQ(tick_deadline(c.now, c.units), c.ends) << "now " << c.now << ", " << c.units;
  }
}

TEST(SleepTicks, EveryDeadlineIsAfterNowAndWithinItsUnits) {
  for (uint64_t now = 0; now < 2 * second; now += 999983) {
    for (uint64_t units : {uint64_t{1}, uint64_t{3}}) {
      const uint64_t ends = tick_deadline(now, units);
      EXPECT_GT(ends, now);
      EXPECT_LE(ends, now + units * (hosted::nanoseconds_per_tick + 1));
    }
  }
}

}  // namespace
