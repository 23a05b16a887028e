// USB HID keyboard usages (page 0x07, the values of SDL's scancodes) to set 1 keys, so that a
// host's key events reach the driver as the bytes a PC keyboard sends.
#pragma once

#include <cstdint>
#include <optional>

#include "set1_keyboard.h"

namespace i8042 {

inline constexpr uint16_t usb_usage_pause = 0x48;

// No key for usages without a set 1 key, and none for Pause (usb_usage_pause), which has no
// make and break of its own: send it with Set1Keyboard::pause. Print Screen is sent as its
// plain E0 37, without the fake shifts some keyboards wrap it in.
std::optional<Set1Key> set1_key_for_usb_usage(uint16_t usage);

}  // namespace i8042
