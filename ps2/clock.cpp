#include "clock.h"

uint64_t ps2_cycles_per_ms;

namespace {

// Counter cycles of one calibration, or 0 when the timer's output could not be watched: the
// output must be low once the count is loaded and rise within twice the calibration's length at
// the fastest rate.
uint64_t cycles_of_calibration() {
  const uint8_t port_b = ps2_port_in(ps2_port_system_control);
  // Gate on, speaker off: the count runs silently.
  ps2_port_out(ps2_port_system_control,
               static_cast<uint8_t>((port_b & ps2_system_checks) | ps2_system_pit2_gate));
  ps2_port_out(ps2_port_pit_control, ps2_pit_channel2_one_shot);
  ps2_port_out(ps2_port_pit_channel2, static_cast<uint8_t>(ps2_calibration_ticks & 0xFF));
  ps2_port_out(ps2_port_pit_channel2, static_cast<uint8_t>(ps2_calibration_ticks >> 8));
  const uint64_t start = ps2_cycle_counter();
  const uint64_t give_up =
      2 * ps2_fastest_cycles_per_ms * ps2_calibration_ticks * 1000 / ps2_pit_hz;
  uint64_t cycles = 0;
  if (!(ps2_port_in(ps2_port_system_control) & ps2_system_pit2_output)) {
    for (;;) {
      // The counter is read after the port, so a late poll makes the rate high, not low.
      const bool risen = ps2_port_in(ps2_port_system_control) & ps2_system_pit2_output;
      const uint64_t elapsed = ps2_cycle_counter() - start;
      if (risen) {
        cycles = elapsed;
        break;
      }
      if (elapsed > give_up) break;
    }
  }
  ps2_port_out(ps2_port_system_control, static_cast<uint8_t>(port_b & 0x0F));
  return cycles;
}

}  // namespace

void ps2_clock_calibrate() {
  const uint64_t cycles = cycles_of_calibration();
  // Rounded up: a rate measured a little high makes the waits a little longer, never shorter.
  const uint64_t per_ms = (cycles * ps2_pit_hz + ps2_calibration_ticks * 1000 - 1) /
                          (uint64_t{ps2_calibration_ticks} * 1000);
  const bool believable =
      per_ms >= ps2_slowest_cycles_per_ms && per_ms <= ps2_fastest_cycles_per_ms;
  ps2_cycles_per_ms = believable ? per_ms : ps2_fastest_cycles_per_ms;
}
