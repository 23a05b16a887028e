// The driver's only contact with hardware besides the kernel's record: the i8042's two ports, the
// interval timer's channel 2 (clock.h), the local APIC's end-of-interrupt register, the
// processor's time-stamp counter and its interrupt flag. The driver image reaches them directly;
// the hosted build hands every access to whoever plays the machine (port_hosted.h), so the same
// handler sources run against a simulated controller and a simulated clock.
#pragma once

#include <stdint.h>

inline constexpr uint16_t ps2_port_data = 0x60;
inline constexpr uint16_t ps2_port_status = 0x64;  // read: status byte; write: controller command

#if defined(PS2_HOSTED)

extern "C" {
uint8_t ps2_port_in(uint16_t port);
void ps2_port_out(uint16_t port, uint8_t value);
void ps2_lapic_store(uint64_t address, uint32_t value);
uint64_t ps2_cycle_counter();
bool ps2_interrupts_disable();  // whether they were enabled
void ps2_interrupts_enable();
}

#else

inline uint8_t ps2_port_in(uint16_t port) {
  uint8_t value;
  __asm__ __volatile__("inb %1, %0" : "=a"(value) : "Nd"(port) : "memory");
  return value;
}

inline void ps2_port_out(uint16_t port, uint8_t value) {
  __asm__ __volatile__("outb %0, %1" : : "a"(value), "Nd"(port) : "memory");
}

inline void ps2_lapic_store(uint64_t address, uint32_t value) {
  *reinterpret_cast<volatile uint32_t*>(address) = value;
}

inline uint64_t ps2_cycle_counter() {
  uint32_t low, high;
  __asm__ __volatile__("rdtsc" : "=a"(low), "=d"(high));
  return uint64_t{high} << 32 | low;
}

inline constexpr uint64_t ps2_flags_interrupts = 1u << 9;

inline bool ps2_interrupts_disable() {
  uint64_t flags;
  __asm__ __volatile__("pushfq\n\tpopq %0\n\tcli" : "=r"(flags) : : "memory");
  return (flags & ps2_flags_interrupts) != 0;
}

inline void ps2_interrupts_enable() {
  __asm__ __volatile__("sti" : : : "memory");
}

#endif
