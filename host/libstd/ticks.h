// The library's clock. It ticks with the display, sixty times a second (tick k at k / 60 s of
// CLOCK_MONOTONIC), while the machine is lively; once nothing has happened on it for a while, only
// every fifteenth tick counts, four a second. The machine says until when it is lively; a tick
// before that moment counts, and so does every fifteenth tick from then on.
#pragma once

#include <stdint.h>

namespace hosted {

inline constexpr uint64_t ticks_per_second = 60;
inline constexpr uint64_t idle_tick_stride = 15;
inline constexpr uint64_t nanoseconds_per_second = 1000000000;
inline constexpr uint64_t nanoseconds_per_tick = nanoseconds_per_second / ticks_per_second;
inline constexpr uint64_t never = ~uint64_t{0};

// Products of times and tick counts need more than 64 bits late in a long uptime.
__extension__ typedef unsigned __int128 wide;

// The last tick at or before `time`.
constexpr uint64_t tick_at_or_before(uint64_t time) {
  return static_cast<uint64_t>(static_cast<wide>(time) * ticks_per_second / nanoseconds_per_second);
}

// When tick k falls, rounded up to a nanosecond; `never` past the clock's range.
constexpr uint64_t tick_time(uint64_t tick) {
  const wide time =
      (static_cast<wide>(tick) * nanoseconds_per_second + ticks_per_second - 1) / ticks_per_second;
  return time > never ? never : static_cast<uint64_t>(time);
}

// The first tick that falls at or after `lively_until`: from there on only every fifteenth counts.
constexpr uint64_t first_idle_tick(uint64_t lively_until) {
  return lively_until == 0 ? 0 : tick_at_or_before(lively_until - 1) + 1;
}

// When a sleep of `units` begun at `now` ends: at the first tick that counts after now, and at
// units - 1 more; `never` when that lies past the clock's range.
constexpr uint64_t tick_deadline(uint64_t now, uint64_t units, uint64_t lively_until) {
  if (units == 0) return now;
  const uint64_t first = tick_at_or_before(now) + 1;
  const uint64_t idle_from = first_idle_tick(lively_until);
  const uint64_t lively = idle_from > first ? idle_from - first : 0;
  if (units <= lively) return tick_time(first + units - 1);
  const uint64_t start = idle_from > first ? idle_from : first;
  const wide tick =
      (static_cast<wide>(start) + idle_tick_stride - 1) / idle_tick_stride * idle_tick_stride +
      static_cast<wide>(units - lively - 1) * idle_tick_stride;
  return tick > never ? never : tick_time(static_cast<uint64_t>(tick));
}

// How many ticks that count fall after `from` and at or before `to`.
constexpr uint64_t ticks_between(uint64_t from, uint64_t to, uint64_t lively_until) {
  if (to <= from) return 0;
  const uint64_t first = tick_at_or_before(from) + 1;
  const uint64_t last = tick_at_or_before(to);
  if (last < first) return 0;
  const uint64_t idle_from = first_idle_tick(lively_until);
  // Ticks first .. lively_end - 1 are lively; every multiple of the stride from there to last
  // counts too. first is at least 1, and so is lively_end.
  const uint64_t lively_end = idle_from < first      ? first
                              : idle_from > last + 1 ? last + 1
                                                     : idle_from;
  const uint64_t idle =
      lively_end > last ? 0 : last / idle_tick_stride - (lively_end - 1) / idle_tick_stride;
  return (lively_end - first) + idle;
}

}  // namespace hosted
