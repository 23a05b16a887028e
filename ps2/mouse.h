// PS/2 mouse packets to an absolute, clamped pointer: the mouse interrupt handler.
#pragma once

#include <stdint.h>

inline constexpr uint8_t ps2_packet_accept_mask = 0xC8;  // bit 3 and both overflow bits
inline constexpr uint8_t ps2_packet_accept = 0x08;       // bit 3 set, no overflow

extern "C" {

void ps2_mouse_handler();

// One mouse byte, however it was read: hands it to the kernel's hook or decodes it.
void ps2_mouse_byte(uint8_t byte);
}
