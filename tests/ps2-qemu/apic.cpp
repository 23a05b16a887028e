/*
 * Drives the interrupt controllers through I/O ports and memory-mapped registers. The legacy pair
 * is moved to its own vectors and masked, the local APIC is switched on and acknowledged, and I/O
 * APIC inputs are masked or routed to this CPU. Routing takes its destination from the local
 * APIC's ID register and checks the index against the entry count the I/O APIC reports. The
 * registers are reached at their physical addresses, so that memory must be identity mapped.
 */
#include "apic.h"

#include "ports.h"
#include "vectors.h"

namespace {

constexpr uint16_t pic_master_command = 0x20;
constexpr uint16_t pic_master_data = 0x21;
constexpr uint16_t pic_slave_command = 0xa0;
constexpr uint16_t pic_slave_data = 0xa1;
constexpr uint8_t pic_init_with_icw4 = 0x11;
// The master takes a bit mask of lines, 1 << 2, while the slave takes the plain number 2 for the
// same line.
constexpr uint8_t pic_slave_on_line_2 = 0x04;
constexpr uint8_t pic_slave_identity = 0x02;
constexpr uint8_t pic_8086_mode = 0x01;
constexpr uint8_t pic_mask_all = 0xff;

constexpr uint32_t lapic_id = 0x20;
constexpr uint32_t lapic_task_priority = 0x80;
constexpr uint32_t lapic_end_of_interrupt = 0xb0;
constexpr uint32_t lapic_spurious = 0xf0;
constexpr uint32_t lapic_in_service = 0x100;  // eight 32-bit words, 16 bytes apart
// This is bit 8 of the value written to the spurious register, not a register offset like the
// equal number above.
constexpr uint32_t lapic_software_enable = 0x100;

constexpr uint32_t ioapic_select = 0x00;
constexpr uint32_t ioapic_window = 0x10;
constexpr uint32_t ioapic_version = 0x01;
constexpr uint32_t ioapic_first_redirection = 0x10;
constexpr uint32_t redirection_masked = 0x10000;

volatile uint32_t& lapic_register(uint32_t offset) {
  return *reinterpret_cast<volatile uint32_t*>(local_apic_address + offset);
}

// The index must be selected before the window is used. Both steps share one select register, so
// nothing else may use the I/O APIC between them.
void ioapic_write(uint32_t index, uint32_t value) {
  *reinterpret_cast<volatile uint32_t*>(io_apic_address + ioapic_select) = index;
  *reinterpret_cast<volatile uint32_t*>(io_apic_address + ioapic_window) = value;
}

uint32_t ioapic_read(uint32_t index) {
  *reinterpret_cast<volatile uint32_t*>(io_apic_address + ioapic_select) = index;
  return *reinterpret_cast<volatile uint32_t*>(io_apic_address + ioapic_window);
}

uint32_t ioapic_entry_count() {
  // Bits 16 to 23 hold the index of the last entry, so a value of 23 means 24 entries.
  return ((ioapic_read(ioapic_version) >> 16) & 0xff) + 1;
}

}  // namespace

void legacy_pic_disable() {
  // The first word starts initialisation, after which each chip expects its vector base, wiring
  // and mode on the data port in that order. Only then does a write there set the mask. The
  // vectors are moved even though all lines end up masked, because a masked 8259 can still raise
  // spurious interrupts, which the dispatcher recognises by these vectors.
  port_out8(pic_master_command, pic_init_with_icw4);
  port_out8(pic_slave_command, pic_init_with_icw4);
  port_out8(pic_master_data, legacy_pic_vector_base);
  port_out8(pic_slave_data, legacy_pic_vector_base + 8);
  port_out8(pic_master_data, pic_slave_on_line_2);
  port_out8(pic_slave_data, pic_slave_identity);
  port_out8(pic_master_data, pic_8086_mode);
  port_out8(pic_slave_data, pic_8086_mode);
  port_out8(pic_master_data, pic_mask_all);
  port_out8(pic_slave_data, pic_mask_all);
}

void local_apic_enable() {
  // Priority 0 holds back no vector.
  lapic_register(lapic_task_priority) = 0;
  lapic_register(lapic_spurious) = lapic_software_enable | spurious_vector;
}

void local_apic_end_of_interrupt() {
  lapic_register(lapic_end_of_interrupt) = 0;
}

unsigned local_apic_highest_in_service() {
  // Searching from the top word down makes the first set bit the highest vector. With 0x8 in word
  // 2 the result is 64 + 31 - 28 = 67. The test for zero also matters because __builtin_clz is
  // undefined for 0.
  for (int word = 7; word >= 0; --word) {
    const uint32_t bits = lapic_register(lapic_in_service + 16 * static_cast<uint32_t>(word));
    if (bits != 0) return static_cast<unsigned>(word) * 32 + 31 - __builtin_clz(bits);
  }
  return 0;
}

void io_apic_mask_all() {
  const uint32_t count = ioapic_entry_count();
  for (uint32_t pin = 0; pin < count; ++pin) {
    // An entry takes two registers, and the mask bit is in the low one.
    ioapic_write(ioapic_first_redirection + 2 * pin, redirection_masked);
  }
}

bool io_apic_route(uint8_t vector, uint64_t index) {
  const uint64_t end = ioapic_first_redirection + 2 * ioapic_entry_count();
  // With 24 entries the end is 0x40, so the valid indexes are the even ones from 0x10 to 0x3e; an
  // odd one names the high half of an entry.
  if (index < ioapic_first_redirection || index >= end || (index & 1) != 0) return false;
  // The APIC ID sits in the top byte here and in the high half of an entry alike, so it needs no
  // shift.
  const uint32_t destination = lapic_register(lapic_id) & 0xff000000;
  const auto low = static_cast<uint32_t>(index);
  // The entry stays masked while its destination changes, so no interrupt can go out through a
  // half-written entry; the last write unmasks it.
  ioapic_write(low, redirection_masked | vector);
  ioapic_write(low + 1, destination);
  ioapic_write(low, vector);
  return true;
}
