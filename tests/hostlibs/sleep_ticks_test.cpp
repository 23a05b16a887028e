// The library's clock: where a sleep of so many units ends, lively and idle.
#include <gtest/gtest.h>

#include "host/libstd/ticks.h"

namespace {

using hosted::never;
using hosted::tick_deadline;
using hosted::ticks_between;

constexpr uint64_t second = 1000000000;

struct tick_case {
  uint64_t now;
  uint64_t units;
  uint64_t lively_until;
  uint64_t ends;
};

TEST(SleepTicks, ASleepEndsOnATickThatCounts) {
  const tick_case cases[] = {
      // Lively: every tick of the sixty a second.
      {0, 1, never, 16666667},                              // tick 1 at 1/60 s, rounded up
      {1, 1, never, 16666667},                              // just after a tick: the next one
      {16666666, 1, never, 16666667},                       // just before a tick: that one
      {16666667, 1, never, 33333334},                       // on a tick: the one after
      {0, 60, never, second},                               // sixty units are a second
      {5 * second + 100, 2, never, 5 * second + 33333334},  // two ticks into the sixth second
      {59 * second / 60 + 1, 1, never, second},  // the last tick of a second is the next second
      // Late in a long uptime, where now * 60 would not fit in 64 bits.
      {uint64_t{400000000} * second, 1, never, uint64_t{400000000} * second + 16666667},
      // Idle: four ticks a second.
      {0, 1, 0, second / 4},
      {second / 4, 1, 0, second / 2},  // on an idle tick: the next one
      {second / 4 - 1, 1, 0, second / 4},
      {0, 4, 0, second},
      {7 * second + 1, 2, 7 * second, 7 * second + second / 2},
      // Lively until 100 ms, which is tick 6: ticks 1 to 5 count, then every fifteenth.
      {0, 5, second / 10, 83333334},
      {0, 6, second / 10, second / 4},
      {0, 7, second / 10, second / 2},
      {second / 10 - 1, 1, second / 10, second / 4},  // tick 6 falls on the end, not before it
      {second / 10 + 1, 1, 116666668, 116666667},     // lively just past tick 7: it counts
      {second / 10 + 1, 1, 116666667, second / 4},    // lively until tick 7: it does not
      // Past the clock's range, a sleep ends never.
      {0, never, 0, never},
      {0, never / 2, never, never},
  };
  for (const tick_case& c : cases) {
    EXPECT_EQ(tick_deadline(c.now, c.units, c.lively_until), c.ends)
        << "now " << c.now << ", " << c.units << " units, lively until " << c.lively_until;
  }
}

// The clock counted tick by tick, as it is defined.
uint64_t counted_one_by_one(uint64_t from, uint64_t to, uint64_t lively_until) {
  uint64_t count = 0;
  for (uint64_t tick = hosted::tick_at_or_before(from) + 1; hosted::tick_time(tick) <= to; ++tick) {
    if (hosted::tick_time(tick) < lively_until || tick % hosted::idle_tick_stride == 0) ++count;
  }
  return count;
}

TEST(SleepTicks, DeadlinesAndCountsAgreeWithTheClockCountedTickByTick) {
  const uint64_t base = 3 * second;
  for (uint64_t now = base; now < base + 2 * second; now += 7340033) {
    for (uint64_t lively_until :
         {uint64_t{0}, now - 1, now, now + 1, now + 16666667, now + 300000000, now + second}) {
      for (uint64_t units : {uint64_t{1}, uint64_t{2}, uint64_t{9}, uint64_t{40}}) {
        const uint64_t ends = tick_deadline(now, units, lively_until);
        ASSERT_GT(ends, now);
        ASSERT_EQ(counted_one_by_one(now, ends, lively_until), units)
            << "now " << now << ", " << units << " units, lively until " << lively_until;
        ASSERT_EQ(counted_one_by_one(now, ends - 1, lively_until), units - 1);
        for (uint64_t to : {now, now + 1, (now + ends) / 2, ends - 1, ends, ends + 123456789}) {
          ASSERT_EQ(ticks_between(now, to, lively_until), counted_one_by_one(now, to, lively_until))
              << "from " << now << " to " << to << ", lively until " << lively_until;
        }
      }
    }
  }
}

}  // namespace
