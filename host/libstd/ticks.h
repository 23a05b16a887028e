// The library's clock: sixty ticks a second of CLOCK_MONOTONIC, tick k at k / 60 s.
#pragma once

#include <stdint.h>

namespace hosted {

inline constexpr uint64_t ticks_per_second = 60;
inline constexpr uint64_t nanoseconds_per_second = 1000000000;
inline constexpr uint64_t nanoseconds_per_tick = nanoseconds_per_second / ticks_per_second;

// When a sleep of `units` begun at `now` (nanoseconds) ends at the latest: at the first tick after
// now and units - 1 more, rounded up to a nanosecond. Seconds and their parts are kept apart, so
// that nothing overflows.
constexpr uint64_t tick_deadline(uint64_t now, uint64_t units) {
  const uint64_t tick = now / nanoseconds_per_second * ticks_per_second +
                        now % nanoseconds_per_second * ticks_per_second / nanoseconds_per_second +
                        units;
  return tick / ticks_per_second * nanoseconds_per_second +
         (tick % ticks_per_second * nanoseconds_per_second + ticks_per_second - 1) /
             ticks_per_second;
}

}  // namespace hosted
