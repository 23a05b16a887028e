// Writing 32-bit TGA files, the format the system's image library reads.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct argb_image {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint32_t> pixels;  // row after row from the top, 0xAARRGGBB
};

// The image as an uncompressed 32-bit TGA with its first row at the top.
std::vector<uint8_t> tga_encode(const argb_image& image);

// Writes bytes to path, creating the folders on the way; false with a message on stderr on failure.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
