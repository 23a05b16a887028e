// The driver's sense of time: the processor's time-stamp counter, whose rate is measured once,
// at the start of ps2_init, against channel 2 of the programmable interval timer. Afterwards
// only the counter is read, so a wait touches no timer the kernel might share, and the handlers
// may run on any processor.
#pragma once

#include <stdint.h>

#include "port.h"

inline constexpr uint16_t ps2_port_pit_channel2 = 0x42;
inline constexpr uint16_t ps2_port_pit_control = 0x43;
// Port B of the system board: bit 0 gates channel 2, bit 1 feeds it to the speaker, bits 2 and 3
// enable the parity and channel checks, bit 5 reads the output of channel 2.
inline constexpr uint16_t ps2_port_system_control = 0x61;
inline constexpr uint8_t ps2_system_pit2_gate = 0x01;
inline constexpr uint8_t ps2_system_speaker = 0x02;
inline constexpr uint8_t ps2_system_checks = 0x0C;
inline constexpr uint8_t ps2_system_pit2_output = 0x20;

// Channel 2, low byte then high byte, mode 0 (the output rises when the count runs out), binary.
inline constexpr uint8_t ps2_pit_channel2_one_shot = 0xB0;
inline constexpr uint64_t ps2_pit_hz = 1193182;
// About 10 ms of the timer: long enough to make one tick of it a small error, short enough for
// the start-up.
inline constexpr uint16_t ps2_calibration_ticks = 11932;

// Outside the rates any x86-64 processor's counter runs at, a measurement is not believed.
inline constexpr uint64_t ps2_slowest_cycles_per_ms = 100'000;     // 100 MHz
inline constexpr uint64_t ps2_fastest_cycles_per_ms = 10'000'000;  // 10 GHz

extern "C" {

// Counter cycles a millisecond: 0 at load, set by ps2_clock_calibrate. When the timer cannot be
// measured it is the fastest rate, so that every bound lasts at least as long as meant.
extern uint64_t ps2_cycles_per_ms;

void ps2_clock_calibrate();
}

// A point in time a wait may not pass. Elapsed cycles are a difference, so a counter that wraps
// around during the wait does not end it early.
struct ps2_deadline {
  uint64_t start;
  uint64_t cycles;
};

inline ps2_deadline ps2_deadline_after(uint32_t ms) {
  return {ps2_cycle_counter(), ms * ps2_cycles_per_ms};
}

inline bool ps2_deadline_passed(const ps2_deadline& deadline) {
  return ps2_cycle_counter() - deadline.start >= deadline.cycles;
}
