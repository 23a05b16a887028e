// "redraw_probe": a client of the hosted system for the latency benchmark. Again and again, at a
// moment that falls anywhere within a tick of the library's clock, it paints its window, writes
// into its first three pixels the time (CLOCK_MONOTONIC) just before it asks for the redraw, and
// asks. The benchmark, which watches the framebuffer, reads the time back from the pixels that
// reach it.
#include <time.h>

#include "bench/redraw_stamp.h"
#include "clients/lib/client.h"
#include "platform/libstd.h"

namespace {

uint64_t now_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// A small generator of its own: the probe has no other use for randomness.
uint64_t next_random(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

}  // namespace

extern "C" void _entry(uint64_t, char*) {
  client_window window;
  if (!client_window_open(window, redraw_probe_x, redraw_probe_y, redraw_probe_side,
                          redraw_probe_side)) {
    libstd::exit();
  }
  uint64_t state = now_nanoseconds() | 1;
  for (uint32_t round = 1;; ++round) {
    // Two ticks, so that the last redraw is on the screen and the window manager sleeps again.
    libstd::sleep(2);
    // Then a random part of a tick, waited out on the clock so that no wake-up marks the moment.
    const uint64_t until = now_nanoseconds() + next_random(state) % redraw_probe_tick_nanoseconds;
    while (now_nanoseconds() < until) {
    }
    const uint32_t body = 0xff000000u | (round * 0x2f4f6fu & 0xffffffu);
    client_fill(window, 0, 0, window.width, window.height, static_cast<uint32_t>(body));
    redraw_stamp_write(window.pixels, now_nanoseconds());
    client_window_flush(window);
  }
}
