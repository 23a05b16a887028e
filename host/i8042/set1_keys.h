// Named set 1 keys, for tests and scripted input.
#pragma once

#include "set1_keyboard.h"

namespace i8042::keys {

// Only make codes are listed, each below 0x80, because release sets bit 7 itself: escape's 0x01
// becomes 0x81.
inline constexpr Set1Key escape{0, 0x01};
inline constexpr Set1Key digit_1{0, 0x02};
inline constexpr Set1Key a{0, 0x1E};
inline constexpr Set1Key enter{0, 0x1C};
inline constexpr Set1Key left_control{0, 0x1D};
inline constexpr Set1Key left_shift{0, 0x2A};
inline constexpr Set1Key right_shift{0, 0x36};
inline constexpr Set1Key space{0, 0x39};
inline constexpr Set1Key caps_lock{0, 0x3A};
inline constexpr Set1Key keypad_8{0, 0x48};
inline constexpr Set1Key keypad_4{0, 0x4B};
inline constexpr Set1Key f11{0, 0x57};
inline constexpr Set1Key f12{0, 0x58};
// The arrows share their codes with keypad keys, so the prefix alone tells them apart: press sends
// 48 for keypad_8 but E0 48 for up.
inline constexpr Set1Key up{0xE0, 0x48};
inline constexpr Set1Key left{0xE0, 0x4B};
inline constexpr Set1Key right{0xE0, 0x4D};
inline constexpr Set1Key down{0xE0, 0x50};
inline constexpr Set1Key left_super{0xE0, 0x5B};

}  // namespace i8042::keys
