/*
 * Keeps one constant table that pairs key names with set 1 codes, and searches it in both
 * directions, by name and by code. Keys of a host keyboard take another path: three usages become
 * Super here, and the rest go through set1_key_for_usb_usage. Nothing here changes at run time, so
 * the lookups need no order of calls.
 */
#include "keys.h"

#include "usb_keys.h"

namespace machine {

namespace {

// Prefix 0 marks a key whose set 1 code stands alone, without a prefix byte.
constexpr i8042::Set1Key plain(uint8_t code) {
  return {0, code};
}
// The 0xE0 prefix separates keys that share a code: 0x1C alone is Enter, and 0xE0 0x1C is Enter on
// the keypad.
constexpr i8042::Set1Key extended(uint8_t code) {
  return {0xE0, code};
}

// Shared by the table and key_for_host_usage, so the two cannot disagree about the code.
constexpr i8042::Set1Key super = extended(0x5B);

// Names must stay unique, and so must each pair of prefix and code: both searches stop at the
// first match, and a duplicate further down would never be found.
constexpr named_key table[] = {
    {"escape", plain(0x01)},     {"1", plain(0x02)},           {"2", plain(0x03)},
    {"3", plain(0x04)},          {"4", plain(0x05)},           {"5", plain(0x06)},
    {"6", plain(0x07)},          {"7", plain(0x08)},           {"8", plain(0x09)},
    {"9", plain(0x0A)},          {"0", plain(0x0B)},           {"minus", plain(0x0C)},
    {"equals", plain(0x0D)},     {"backspace", plain(0x0E)},   {"tab", plain(0x0F)},
    {"q", plain(0x10)},          {"w", plain(0x11)},           {"e", plain(0x12)},
    {"r", plain(0x13)},          {"t", plain(0x14)},           {"y", plain(0x15)},
    {"u", plain(0x16)},          {"i", plain(0x17)},           {"o", plain(0x18)},
    {"p", plain(0x19)},          {"leftbracket", plain(0x1A)}, {"rightbracket", plain(0x1B)},
    {"enter", plain(0x1C)},      {"ctrl", plain(0x1D)},        {"a", plain(0x1E)},
    {"s", plain(0x1F)},          {"d", plain(0x20)},           {"f", plain(0x21)},
    {"g", plain(0x22)},          {"h", plain(0x23)},           {"j", plain(0x24)},
    {"k", plain(0x25)},          {"l", plain(0x26)},           {"semicolon", plain(0x27)},
    {"apostrophe", plain(0x28)}, {"grave", plain(0x29)},       {"shift", plain(0x2A)},
    {"backslash", plain(0x2B)},  {"z", plain(0x2C)},           {"x", plain(0x2D)},
    {"c", plain(0x2E)},          {"v", plain(0x2F)},           {"b", plain(0x30)},
    {"n", plain(0x31)},          {"m", plain(0x32)},           {"comma", plain(0x33)},
    {"period", plain(0x34)},     {"slash", plain(0x35)},       {"rshift", plain(0x36)},
    {"kpmultiply", plain(0x37)}, {"alt", plain(0x38)},         {"space", plain(0x39)},
    {"capslock", plain(0x3A)},   {"f1", plain(0x3B)},          {"f2", plain(0x3C)},
    {"f3", plain(0x3D)},         {"f4", plain(0x3E)},          {"f5", plain(0x3F)},
    {"f6", plain(0x40)},         {"f7", plain(0x41)},          {"f8", plain(0x42)},
    {"f9", plain(0x43)},         {"f10", plain(0x44)},         {"numlock", plain(0x45)},
    {"scrolllock", plain(0x46)}, {"kp7", plain(0x47)},         {"kp8", plain(0x48)},
    {"kp9", plain(0x49)},        {"kpminus", plain(0x4A)},     {"kp4", plain(0x4B)},
    {"kp5", plain(0x4C)},        {"kp6", plain(0x4D)},         {"kpplus", plain(0x4E)},
    {"kp1", plain(0x4F)},        {"kp2", plain(0x50)},         {"kp3", plain(0x51)},
    {"kp0", plain(0x52)},        {"kpperiod", plain(0x53)},    {"key102", plain(0x56)},
    {"f11", plain(0x57)},        {"f12", plain(0x58)},         {"kpenter", extended(0x1C)},
    {"rctrl", extended(0x1D)},   {"kpdivide", extended(0x35)}, {"printscreen", extended(0x37)},
    {"ralt", extended(0x38)},    {"home", extended(0x47)},     {"up", extended(0x48)},
    {"pageup", extended(0x49)},  {"left", extended(0x4B)},     {"right", extended(0x4D)},
    {"end", extended(0x4F)},     {"down", extended(0x50)},     {"pagedown", extended(0x51)},
    {"insert", extended(0x52)},  {"delete", extended(0x53)},   {"super", super},
    {"rsuper", extended(0x5C)},  {"menu", extended(0x5D)},
};

// USB usages of the keys that stand in for Super.
constexpr uint16_t usage_left_gui = 0xE3;
constexpr uint16_t usage_right_control = 0xE4;
constexpr uint16_t usage_right_gui = 0xE7;

}  // namespace

// The span points at the constant table, so it stays valid for the whole run.
std::span<const named_key> named_keys() {
  return table;
}

// The match is exact, case included: "f1" gives code 0x3B, while "F1" gives nothing.
std::optional<i8042::Set1Key> key_by_name(const std::string& name) {
  for (const named_key& entry : table) {
    if (name == entry.name) return entry.key;
  }
  return std::nullopt;
}

// Prefix and code must both match: {0, 0x48} is "kp8", but {0xE0, 0x48} is "up". A key outside the
// table gives null.
const char* key_name(i8042::Set1Key key) {
  for (const named_key& entry : table) {
    if (entry.key.prefix == key.prefix && entry.key.code == key.code) return entry.name;
  }
  return nullptr;
}

std::optional<i8042::Set1Key> key_for_host_usage(uint16_t usage) {
  if (usage == usage_left_gui || usage == usage_right_control || usage == usage_right_gui) {
    return super;
  }
  return i8042::set1_key_for_usb_usage(usage);
}

}  // namespace machine
