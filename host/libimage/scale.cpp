// Image scaling with stb_image_resize. Pixels are 32-bit ARGB, which in memory are four 8-bit
// channels with the alpha last; the resizer weights the colours by that alpha, so transparent
// pixels do not bleed their colour into the edge of a scaled icon.
#include <stb/stb_image_resize.h>

#include "platform/libimage.h"
#include "platform/libstd.h"

namespace {

constexpr int channels = 4;
constexpr int alpha_channel = 3;
constexpr uint64_t largest_side = 1 << 15;

bool usable(uint64_t side) {
  return side > 0 && side <= largest_side;
}

}  // namespace

extern "C" uint32_t* lib_image_scale(const uint32_t* source, uint64_t source_width,
                                     uint64_t source_height, uint64_t destination_width,
                                     uint64_t destination_height) {
  if (source == nullptr || !usable(source_width) || !usable(source_height) ||
      !usable(destination_width) || !usable(destination_height)) {
    return nullptr;
  }
  auto* destination =
      static_cast<uint32_t*>(libstd::malloc(destination_width * destination_height * 4));
  if (destination == nullptr) return nullptr;
  const int done = stbir_resize_uint8_generic(
      reinterpret_cast<const unsigned char*>(source), static_cast<int>(source_width),
      static_cast<int>(source_height), 0, reinterpret_cast<unsigned char*>(destination),
      static_cast<int>(destination_width), static_cast<int>(destination_height), 0, channels,
      alpha_channel, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!done) {
    libstd::free(destination);
    return nullptr;
  }
  return destination;
}
