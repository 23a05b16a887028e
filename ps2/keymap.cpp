#include "keyboard.h"

// Rows of sixteen scancodes; the column is the low nibble.
const uint16_t ps2_keymap[ps2_keymap_size] = {
    // 0x00: Escape, the digit row, Backspace, Tab
    0, 0x1B, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 0x08, 0x09,
    // 0x10: the top letter row, Enter, left Control, the home row begins
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0x0D, 0x1D, 'a', 's',
    // 0x20: the home row, left Shift, backslash, the bottom row begins
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0xE02A, '\\', 'z', 'x', 'c', 'v',
    // 0x30: the bottom row, right Shift, keypad *, left Alt, space, Caps Lock, F1 to F5
    'b', 'n', 'm', ',', '.', '/', 0xE036, 0xE037, 0xE038, ' ', 0xE03A, 0xE03B, 0xE03C, 0xE03D,
    0xE03E, 0xE03F,
    // 0x40: F6 to F10, Num Lock, Scroll Lock, the keypad
    0xE040, 0xE041, 0xE042, 0xE043, 0xE044, 0xE045, 0xE046, 0xE047, 0xE048, 0xE049, 0xE04A, 0xE14B,
    0xE04C, 0xE14D, 0xE04E, 0xE14F,
    // 0x50: the rest of the keypad, F11, F12
    0xE150, 0xE151, 0xE152, 0xE153, 0, 0, 0, 0xE057, 0xE158, 0, 0, 0, 0, 0, 0, 0};

const uint16_t ps2_keymap_shift[ps2_keymap_size] = {
    // 0x00
    0, 0x1B, '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 0x08, 0x09,
    // 0x10
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0x0D, 0x1D, 'A', 'S',
    // 0x20
    'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0xE02A, '|', 'Z', 'X', 'C', 'V',
    // 0x30
    'B', 'N', 'M', '<', '>', '?', 0xE036, 0xE037, 0xE038, ' ', 0xE03A, 0xE03B, 0xE03C, 0xE03D,
    0xE03E, 0xE03F,
    // 0x40
    0xE040, 0xE041, 0xE042, 0xE043, 0xE044, 0xE045, 0xE046, 0xE047, 0xE048, 0xE049, 0xE04A, 0xE14B,
    0xE04C, 0xE14D, 0xE04E, 0xE14F,
    // 0x50
    0xE150, 0xE151, 0xE152, 0xE153, 0, 0, 0, 0xE057, 0xE158, 0, 0, 0, 0, 0, 0, 0};
