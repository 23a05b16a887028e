// Image decoding and scaling.
#pragma once

#include <stdint.h>

extern "C" {
// Decodes a TGA file into 32-bit ARGB pixels, row after row from the top, width values per row
// (width and height from the file's header). Never writes outside width x height pixels.
uint8_t lib_image_tga_parse(const uint8_t* file, uint32_t* pixels, uint64_t file_length);
// A new buffer of destination_width x destination_height pixels scaled from the source; 0 when the
// source is 0.
uint32_t* lib_image_scale(const uint32_t* source, uint64_t source_width, uint64_t source_height,
                          uint64_t destination_width, uint64_t destination_height);
}
