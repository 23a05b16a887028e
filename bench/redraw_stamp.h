// The time stamp that the redraw probe writes into its window and the latency benchmark reads from
// the framebuffer: 64 bits in the colour bytes of three opaque pixels, 24, 24 and 16 bits.
#pragma once

#include <stdint.h>

inline constexpr int16_t redraw_probe_x = 760;
inline constexpr int16_t redraw_probe_y = 80;
inline constexpr uint16_t redraw_probe_side = 64;
inline constexpr uint64_t redraw_probe_tick_nanoseconds = 1000000000u / 60;

inline void redraw_stamp_write(uint32_t* pixels, uint64_t stamp) {
  pixels[0] = 0xff000000u | static_cast<uint32_t>(stamp & 0xffffff);
  pixels[1] = 0xff000000u | static_cast<uint32_t>(stamp >> 24 & 0xffffff);
  pixels[2] = 0xff000000u | static_cast<uint32_t>(stamp >> 48 & 0xffff);
}

inline uint64_t redraw_stamp_read(const uint32_t* pixels) {
  return (uint64_t{pixels[0]} & 0xffffff) | (uint64_t{pixels[1]} & 0xffffff) << 24 |
         (uint64_t{pixels[2]} & 0xffff) << 48;
}
