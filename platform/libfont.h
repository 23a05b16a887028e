// The text renderer.
#pragma once

#include <stdint.h>

extern "C" {
// Draws length bytes of text with its top-left corner at destination, in a pixel area of pitch
// pixels per row. Nothing outside the text's box is written.
uint64_t lib_font(uint8_t font, const char* text, uint64_t length, uint32_t colour,
                  uint32_t* destination, uint64_t pitch, uint8_t mode);
// Width in pixels of what lib_font draws for the same text.
uint64_t lib_font_length_string(uint8_t font, const char* text, uint64_t length);
}
