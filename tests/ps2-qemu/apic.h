// The interrupt controllers: the legacy PIC (silenced), this CPU's local APIC and the I/O APIC.
#pragma once

#include <stdint.h>

inline constexpr uint64_t local_apic_address = 0xFEE00000;
inline constexpr uint64_t io_apic_address = 0xFEC00000;

// The firmware leaves the 8259 pair live on vectors 8..15, where it would look like exceptions.
void legacy_pic_disable();

void local_apic_enable();
void local_apic_end_of_interrupt();
// The highest vector the local APIC holds in service, 0 for none.
unsigned local_apic_highest_in_service();

void io_apic_mask_all();
// Delivers the input of redirection register `index` (0x10 + 2 × pin) as `vector` to this CPU:
// fixed delivery, edge triggered, active high. False when the index names no redirection entry.
bool io_apic_route(uint8_t vector, uint64_t index);
