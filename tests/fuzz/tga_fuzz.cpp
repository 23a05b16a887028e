// Hostile image files for the TGA decoder: the pixel buffer is sized from the file's header exactly
// as the window manager sizes it, so any write past width x height pixels, or any read past the
// file, is caught by the sanitizers.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "platform/libimage.h"

// Keeps each run quick: headers promising more pixels than this are skipped.
constexpr uint64_t most_pixels = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 18) {
    uint32_t pixel = 0;
    lib_image_tga_parse(data, &pixel, size);
    return 0;
  }
  const uint64_t width = data[12] | data[13] << 8;
  const uint64_t height = data[14] | data[15] << 8;
  if (width * height == 0 || width * height > most_pixels) return 0;
  auto* pixels = static_cast<uint32_t*>(malloc(width * height * 4));
  lib_image_tga_parse(data, pixels, size);
  free(pixels);
  return 0;
}
