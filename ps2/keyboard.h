// Scan code set 1 to key codes: the keyboard interrupt handler and its two tables.
#pragma once

#include <stddef.h>
#include <stdint.h>

inline constexpr size_t ps2_keymap_size = 96;  // scancodes 0x00 to 0x5F

extern "C" {

// Unshifted and shifted: a character key holds its character, every other key 0xE000 or 0xE100
// combined with its scancode, a scancode without a key 0.
extern const uint16_t ps2_keymap[ps2_keymap_size];
extern const uint16_t ps2_keymap_shift[ps2_keymap_size];

void ps2_keyboard_handler();

// One keyboard byte, however it was read: assembles prefixes, translates, stores the code.
void ps2_keyboard_byte(uint8_t byte);
}
