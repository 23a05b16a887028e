// Port I/O and the exit device of the test machine.
#pragma once

#include <stdint.h>

inline void port_out8(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline uint8_t port_in8(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

// QEMU's isa-debug-exit device at 0xf4 ends the emulator with status (code << 1) | 1.
inline constexpr uint16_t debug_exit_port = 0xf4;
inline constexpr uint8_t exit_passed = 0x10;  // status 33
inline constexpr uint8_t exit_failed = 0x11;  // status 35

[[noreturn]] inline void machine_exit(uint8_t code) {
  port_out8(debug_exit_port, code);
  for (;;) asm volatile("cli; hlt");
}
