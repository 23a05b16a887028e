// The keys that scripts and the window can strike, by name, as the keyboard sends them.
#pragma once

#include <optional>
#include <string>

#include "set1_keyboard.h"

namespace machine {

// "a" .. "z", "0" .. "9", "enter", "space", "escape", "tab", "backspace", "shift", "ctrl", "alt",
// "super", "up", "down", "left", "right", "f1" .. "f12", and a few more; see keys.cpp.
std::optional<i8042::Set1Key> key_by_name(const std::string& name);

}  // namespace machine
