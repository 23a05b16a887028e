// The keys that scripts and the window can strike: by name, as the keyboard sends them, and from a
// host keyboard's keys.
#pragma once

#include <stdint.h>

#include <optional>
#include <span>
#include <string>

#include "set1_keyboard.h"

namespace machine {

struct named_key {
  const char* name;
  i8042::Set1Key key;
};

// Every key a PC keyboard has a name for here: the letters, digits and punctuation ("minus",
// "equals", "leftbracket", "rightbracket", "semicolon", "apostrophe", "grave", "backslash",
// "comma", "period", "slash"), the modifiers, "f1" .. "f12", the keypad ("kp0" .. "kp9",
// "kpperiod", "kpplus", "kpminus", "kpmultiply", "kpdivide", "kpenter"), the locks, the cursor
// block, "printscreen", "menu", "super", and "key102" beside left Shift on ISO keyboards.
std::span<const named_key> named_keys();
std::optional<i8042::Set1Key> key_by_name(const std::string& name);
// The name of a key that named_keys() lists; every key key_for_host_usage gives has one.
const char* key_name(i8042::Set1Key key);

// What a key of the host keyboard sends, known by its USB usage (SDL's scancodes are those
// usages): the set 1 key at the same place on a PC keyboard, except Right Ctrl and both GUI keys,
// which send the super key, since host desktops often keep Super for themselves. Nothing for
// usages without a key, nor for Pause, which has no make and break of its own (the window keeps it
// as its screenshot key).
std::optional<i8042::Set1Key> key_for_host_usage(uint16_t usage);

}  // namespace machine
