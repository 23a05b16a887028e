// Source-over blending of 32-bit ARGB pixels, with its body in the header so that a caller that
// blends whole rows (composition, benchmarks) can have it inlined.
#pragma once

#include <stdint.h>

// x / 255 rounded to the nearest integer, exact for every x up to 255 * 255.
inline uint32_t color_divide_255(uint32_t x) {
  const uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}

// The same division on the two 16-bit halves of a word at once, each up to 255 * 255: the halves
// never carry into each other, since 255 * 255 + 128 + 254 still fits in 16 bits. The result is
// left in bits 8 to 15 of each half.
inline uint32_t color_divide_255_pair_high(uint32_t x) {
  constexpr uint32_t low_bytes = 0x00ff00ffu;
  const uint32_t t = x + 0x00800080u;
  return t + ((t >> 8) & low_bytes);
}

// The foreground over the background by the foreground's alpha: alpha 0 gives the background as it
// was, 255 the foreground. The colours mix as over an opaque background, which is what the back
// buffer always is; the result's alpha is the coverage of both.
//
// Per channel this is color_divide_255 (f * alpha + b * (255 - alpha)), and for the alpha
// alpha + color_divide_255 (b * (255 - alpha)), which is the same sum with f = 255. It is worked
// two channels to a word (blue and red, then green and alpha), each in 16 bits: four
// multiplications a pixel instead of seven, and a form that a caller's vectoriser keeps in whole
// vectors of pixels.
inline uint32_t color_blend(uint32_t background, uint32_t foreground) {
  constexpr uint32_t low_bytes = 0x00ff00ffu;
  const uint32_t alpha = foreground >> 24;
  const uint32_t rest = 255 - alpha;
  const uint32_t blue_red = (foreground & low_bytes) * alpha + (background & low_bytes) * rest;
  const uint32_t green_alpha =
      (((foreground >> 8) & 0xffu) | 0x00ff0000u) * alpha + ((background >> 8) & low_bytes) * rest;
  return ((color_divide_255_pair_high(blue_red) >> 8) & low_bytes) |
         (color_divide_255_pair_high(green_alpha) & ~low_bytes);
}
