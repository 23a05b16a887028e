// TGA decoding with stb_image. The caller sized the pixel buffer from the width and height in the
// file's header, so those are the bounds: whatever the decoder makes of the file, no more than that
// many columns and rows are written.
#include <stdlib.h>

#include "platform/libimage.h"
#include "stb_image_config.h"

namespace {

constexpr uint64_t header_size = 18;
// One run-length packet of a byte and a pixel stands for up to 128 pixels: a header that promises
// more pixels than that could come from the file is not believed, which keeps a forged size from
// making the decoder allocate and fill gigabytes.
constexpr uint64_t most_pixels_per_byte = 128;

uint16_t read_u16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

extern "C" uint8_t lib_image_tga_parse(const uint8_t* file, uint32_t* pixels,
                                       uint64_t file_length) {
  if (file == nullptr || pixels == nullptr || file_length < header_size) return 0;
  if (file_length > static_cast<uint64_t>(INT32_MAX)) return 0;
  const uint64_t header_width = read_u16(file + 12);
  const uint64_t header_height = read_u16(file + 14);
  if (header_width * header_height > (file_length - header_size) * most_pixels_per_byte) return 0;

  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* rgba =
      stbi_load_from_memory(file, static_cast<int>(file_length), &width, &height, &channels, 4);
  if (rgba == nullptr) return 0;
  const uint64_t columns = static_cast<uint64_t>(width) < header_width ? width : header_width;
  const uint64_t rows = static_cast<uint64_t>(height) < header_height ? height : header_height;
  for (uint64_t y = 0; y < rows; ++y) {
    const stbi_uc* from = rgba + y * static_cast<uint64_t>(width) * 4;
    uint32_t* to = pixels + y * header_width;
    for (uint64_t x = 0; x < columns; ++x, from += 4) {
      to[x] = static_cast<uint32_t>(from[3]) << 24 | static_cast<uint32_t>(from[0]) << 16 |
              static_cast<uint32_t>(from[1]) << 8 | from[2];
    }
  }
  stbi_image_free(rgba);
  return 1;
}
