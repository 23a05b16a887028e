// The fake colour library, in an object of its own so that a build may link the hosted one instead.
#include "../../platform/libcolor.h"
#include "fake_platform.h"

uint32_t lib_color_blend(uint32_t background, uint32_t foreground) {
  ++fake::platform().blend_calls;
  const uint32_t alpha = foreground >> 24;
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t f = (foreground >> shift) & 0xff;
    const uint32_t b = (background >> shift) & 0xff;
    result |= ((f * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  const uint32_t background_alpha = background >> 24;
  const uint32_t out_alpha = alpha + (background_alpha * (255 - alpha) + 127) / 255;
  return result | out_alpha << 24;
}

// Pixel by pixel through the blend above, so that its count shows every blend a composed run made.
void lib_color_blend_span(uint32_t* background, const uint32_t* foreground, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t pixel = foreground[i];
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
      background[i] = pixel;
    } else if (alpha != 0) {
      background[i] = lib_color_blend(background[i], pixel);
    }
  }
}
