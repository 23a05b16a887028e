// Colour arithmetic.
#pragma once

#include <stdint.h>

extern "C" {
// The foreground laid over the background by the foreground's alpha (32-bit ARGB both).
uint32_t lib_color_blend(uint32_t background, uint32_t foreground);
}
