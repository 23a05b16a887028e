/*
 * Turns an image into TGA bytes in memory and, separately, writes any byte vector to a path, so
 * that write_file also serves content that is not an image.
 */
#include "tga_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

constexpr uint8_t image_type_true_colour = 2;
constexpr uint8_t bits_per_pixel = 32;
constexpr uint8_t descriptor_top_left_with_8_alpha_bits = 0x28;

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::vector<uint8_t> tga_encode(const argb_image& image) {
  // These eight bytes and the fields below make the 18-byte header; the zeros mean no image ID and
  // no colour map.
  std::vector<uint8_t> out = {0, 0, image_type_true_colour, 0, 0, 0, 0, 0};
  put_u16(out, 0);  // x origin
  put_u16(out, 0);  // y origin
  put_u16(out, image.width);
  put_u16(out, image.height);
  out.push_back(bits_per_pixel);
  out.push_back(descriptor_top_left_with_8_alpha_bits);
  for (uint32_t pixel : image.pixels) {
    // Lowest byte first gives TGA's order of blue, green, red, alpha: 0xffb9791a becomes 1a 79 b9
    // ff.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code error;
  // An error here is left to the stream check below, since the open fails when the folder is
  // missing.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "media: cannot write " << path << "\n";
    return false;
  }
  return true;
}
