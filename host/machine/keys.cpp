#include "keys.h"

#include <string.h>

namespace machine {

namespace {

struct named_key {
  const char* name;
  i8042::Set1Key key;
};

constexpr named_key table[] = {
    {"escape", {0, 0x01}},    {"1", {0, 0x02}},           {"2", {0, 0x03}},
    {"3", {0, 0x04}},         {"4", {0, 0x05}},           {"5", {0, 0x06}},
    {"6", {0, 0x07}},         {"7", {0, 0x08}},           {"8", {0, 0x09}},
    {"9", {0, 0x0A}},         {"0", {0, 0x0B}},           {"minus", {0, 0x0C}},
    {"equals", {0, 0x0D}},    {"backspace", {0, 0x0E}},   {"tab", {0, 0x0F}},
    {"q", {0, 0x10}},         {"w", {0, 0x11}},           {"e", {0, 0x12}},
    {"r", {0, 0x13}},         {"t", {0, 0x14}},           {"y", {0, 0x15}},
    {"u", {0, 0x16}},         {"i", {0, 0x17}},           {"o", {0, 0x18}},
    {"p", {0, 0x19}},         {"enter", {0, 0x1C}},       {"ctrl", {0, 0x1D}},
    {"a", {0, 0x1E}},         {"s", {0, 0x1F}},           {"d", {0, 0x20}},
    {"f", {0, 0x21}},         {"g", {0, 0x22}},           {"h", {0, 0x23}},
    {"j", {0, 0x24}},         {"k", {0, 0x25}},           {"l", {0, 0x26}},
    {"shift", {0, 0x2A}},     {"z", {0, 0x2C}},           {"x", {0, 0x2D}},
    {"c", {0, 0x2E}},         {"v", {0, 0x2F}},           {"b", {0, 0x30}},
    {"n", {0, 0x31}},         {"m", {0, 0x32}},           {"comma", {0, 0x33}},
    {"period", {0, 0x34}},    {"slash", {0, 0x35}},       {"rshift", {0, 0x36}},
    {"alt", {0, 0x38}},       {"space", {0, 0x39}},       {"capslock", {0, 0x3A}},
    {"f1", {0, 0x3B}},        {"f2", {0, 0x3C}},          {"f3", {0, 0x3D}},
    {"f4", {0, 0x3E}},        {"f5", {0, 0x3F}},          {"f6", {0, 0x40}},
    {"f7", {0, 0x41}},        {"f8", {0, 0x42}},          {"f9", {0, 0x43}},
    {"f10", {0, 0x44}},       {"f11", {0, 0x57}},         {"f12", {0, 0x58}},
    {"home", {0xE0, 0x47}},   {"up", {0xE0, 0x48}},       {"pageup", {0xE0, 0x49}},
    {"left", {0xE0, 0x4B}},   {"right", {0xE0, 0x4D}},    {"end", {0xE0, 0x4F}},
    {"down", {0xE0, 0x50}},   {"pagedown", {0xE0, 0x51}}, {"insert", {0xE0, 0x52}},
    {"delete", {0xE0, 0x53}}, {"super", {0xE0, 0x5B}},    {"rctrl", {0xE0, 0x1D}},
    {"ralt", {0xE0, 0x38}},
};

}  // namespace

std::optional<i8042::Set1Key> key_by_name(const std::string& name) {
  for (const named_key& entry : table) {
    if (name == entry.name) return entry.key;
  }
  return std::nullopt;
}

}  // namespace machine
