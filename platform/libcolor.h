// Colour arithmetic.
#pragma once

#include <stdint.h>

extern "C" {
// The foreground laid over the background by the foreground's alpha (32-bit ARGB both).
uint32_t lib_color_blend(uint32_t background, uint32_t foreground);

// A run of foreground pixels over the background pixels at the same places, each by its own alpha:
// 0 leaves the background pixel, 255 replaces it, any other alpha replaces it with what
// lib_color_blend gives for the pair, bit for bit. Each foreground pixel is read once. The library
// works a whole run in vectors, which a caller blending pixel by pixel cannot.
void lib_color_blend_span(uint32_t* background, const uint32_t* foreground, uint64_t count);
}
