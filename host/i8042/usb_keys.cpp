#include "usb_keys.h"

namespace i8042 {

namespace {

struct UsageKey {
  uint16_t usage;
  Set1Key key;
};

constexpr Set1Key plain(uint8_t code) {
  return {0, code};
}
constexpr Set1Key extended(uint8_t code) {
  return {0xE0, code};
}

constexpr UsageKey usage_keys[] = {
    {0x04, plain(0x1E)},     // a
    {0x05, plain(0x30)},     // b
    {0x06, plain(0x2E)},     // c
    {0x07, plain(0x20)},     // d
    {0x08, plain(0x12)},     // e
    {0x09, plain(0x21)},     // f
    {0x0A, plain(0x22)},     // g
    {0x0B, plain(0x23)},     // h
    {0x0C, plain(0x17)},     // i
    {0x0D, plain(0x24)},     // j
    {0x0E, plain(0x25)},     // k
    {0x0F, plain(0x26)},     // l
    {0x10, plain(0x32)},     // m
    {0x11, plain(0x31)},     // n
    {0x12, plain(0x18)},     // o
    {0x13, plain(0x19)},     // p
    {0x14, plain(0x10)},     // q
    {0x15, plain(0x13)},     // r
    {0x16, plain(0x1F)},     // s
    {0x17, plain(0x14)},     // t
    {0x18, plain(0x16)},     // u
    {0x19, plain(0x2F)},     // v
    {0x1A, plain(0x11)},     // w
    {0x1B, plain(0x2D)},     // x
    {0x1C, plain(0x15)},     // y
    {0x1D, plain(0x2C)},     // z
    {0x1E, plain(0x02)},     // 1
    {0x1F, plain(0x03)},     // 2
    {0x20, plain(0x04)},     // 3
    {0x21, plain(0x05)},     // 4
    {0x22, plain(0x06)},     // 5
    {0x23, plain(0x07)},     // 6
    {0x24, plain(0x08)},     // 7
    {0x25, plain(0x09)},     // 8
    {0x26, plain(0x0A)},     // 9
    {0x27, plain(0x0B)},     // 0
    {0x28, plain(0x1C)},     // Enter
    {0x29, plain(0x01)},     // Escape
    {0x2A, plain(0x0E)},     // Backspace
    {0x2B, plain(0x0F)},     // Tab
    {0x2C, plain(0x39)},     // space
    {0x2D, plain(0x0C)},     // -
    {0x2E, plain(0x0D)},     // =
    {0x2F, plain(0x1A)},     // [
    {0x30, plain(0x1B)},     // ]
    {0x31, plain(0x2B)},     // backslash
    {0x32, plain(0x2B)},     // the # key beside Enter
    {0x33, plain(0x27)},     // ;
    {0x34, plain(0x28)},     // '
    {0x35, plain(0x29)},     // `
    {0x36, plain(0x33)},     // ,
    {0x37, plain(0x34)},     // .
    {0x38, plain(0x35)},     // /
    {0x39, plain(0x3A)},     // Caps Lock
    {0x3A, plain(0x3B)},     // F1
    {0x3B, plain(0x3C)},     // F2
    {0x3C, plain(0x3D)},     // F3
    {0x3D, plain(0x3E)},     // F4
    {0x3E, plain(0x3F)},     // F5
    {0x3F, plain(0x40)},     // F6
    {0x40, plain(0x41)},     // F7
    {0x41, plain(0x42)},     // F8
    {0x42, plain(0x43)},     // F9
    {0x43, plain(0x44)},     // F10
    {0x44, plain(0x57)},     // F11
    {0x45, plain(0x58)},     // F12
    {0x46, extended(0x37)},  // Print Screen
    {0x47, plain(0x46)},     // Scroll Lock
    {0x49, extended(0x52)},  // Insert
    {0x4A, extended(0x47)},  // Home
    {0x4B, extended(0x49)},  // Page Up
    {0x4C, extended(0x53)},  // Delete
    {0x4D, extended(0x4F)},  // End
    {0x4E, extended(0x51)},  // Page Down
    {0x4F, extended(0x4D)},  // right arrow
    {0x50, extended(0x4B)},  // left arrow
    {0x51, extended(0x50)},  // down arrow
    {0x52, extended(0x48)},  // up arrow
    {0x53, plain(0x45)},     // Num Lock
    {0x54, extended(0x35)},  // keypad /
    {0x55, plain(0x37)},     // keypad *
    {0x56, plain(0x4A)},     // keypad -
    {0x57, plain(0x4E)},     // keypad +
    {0x58, extended(0x1C)},  // keypad Enter
    {0x59, plain(0x4F)},     // keypad 1
    {0x5A, plain(0x50)},     // keypad 2
    {0x5B, plain(0x51)},     // keypad 3
    {0x5C, plain(0x4B)},     // keypad 4
    {0x5D, plain(0x4C)},     // keypad 5
    {0x5E, plain(0x4D)},     // keypad 6
    {0x5F, plain(0x47)},     // keypad 7
    {0x60, plain(0x48)},     // keypad 8
    {0x61, plain(0x49)},     // keypad 9
    {0x62, plain(0x52)},     // keypad 0
    {0x63, plain(0x53)},     // keypad .
    {0x64, plain(0x56)},     // the extra key beside left Shift
    {0x65, extended(0x5D)},  // Menu
    {0xE0, plain(0x1D)},     // left Control
    {0xE1, plain(0x2A)},     // left Shift
    {0xE2, plain(0x38)},     // left Alt
    {0xE3, extended(0x5B)},  // left GUI (super)
    {0xE4, extended(0x1D)},  // right Control
    {0xE5, plain(0x36)},     // right Shift
    {0xE6, extended(0x38)},  // right Alt
    {0xE7, extended(0x5C)},  // right GUI
};

}  // namespace

std::optional<Set1Key> set1_key_for_usb_usage(uint16_t usage) {
  for (const UsageKey& entry : usage_keys) {
    if (entry.usage == usage) return entry.key;
  }
  return std::nullopt;
}

}  // namespace i8042
