// Vectors the test kernel uses for itself. The driver's own (0x21, 0x2c) come through set_gate.
#pragma once

#include <stdint.h>

inline constexpr uint8_t first_external_vector = 32;
inline constexpr uint8_t serial_vector = 0x24;           // COM1, ISA IRQ 4
inline constexpr uint8_t serial_redirection = 0x18;      // 0x10 + 2 * 4
inline constexpr uint8_t legacy_pic_vector_base = 0xe0;  // far from the driver's vectors
inline constexpr uint8_t spurious_vector = 0xff;
