// Source-over blending of 32-bit ARGB pixels, with its body in the header so that a caller that
// blends whole rows (composition, benchmarks) can have it inlined.
#pragma once

#include <stdint.h>

// x / 255 rounded to the nearest integer, exact for every x up to 255 * 255.
inline uint32_t color_divide_255(uint32_t x) {
  const uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}

// The foreground over the background by the foreground's alpha: alpha 0 gives the background as it
// was, 255 the foreground. The colours mix as over an opaque background, which is what the back
// buffer always is; the result's alpha is the coverage of both.
inline uint32_t color_blend(uint32_t background, uint32_t foreground) {
  const uint32_t alpha = foreground >> 24;
  const uint32_t rest = 255 - alpha;
  uint32_t result = 0;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    const uint32_t f = (foreground >> shift) & 0xff;
    const uint32_t b = (background >> shift) & 0xff;
    result |= color_divide_255(f * alpha + b * rest) << shift;
  }
  const uint32_t background_alpha = background >> 24;
  return result | (alpha + color_divide_255(background_alpha * rest)) << 24;
}
