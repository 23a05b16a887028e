// The per-pixel work of composition, a rectangle of rows at a time: laying an object's pixels over
// the back buffer, and copying the back buffer to the framebuffer. The fast versions use the widest
// vector unit the processor and the system allow, chosen at the first call; the scalar version is
// the reference the fast ones are tested against.
#pragma once

#include <stdint.h>

// Strides are in pixels. Each pixel of source over the pixel of destination at the same place:
// alpha 0 leaves it, alpha 255 replaces it, any other alpha replaces it with
// lib_color_blend (destination, source), called once for each such pixel.
void wm_pixel_rows_compose(uint32_t* destination, uint64_t destination_stride,
                           const uint32_t* source, uint64_t source_stride, int32_t width,
                           int32_t height);
// Copies the pixels with their top byte cleared.
void wm_pixel_rows_sync(uint32_t* destination, uint64_t destination_stride, const uint32_t* source,
                        uint64_t source_stride, int32_t width, int32_t height);

// Paints a rectangle of width x height pixels whose rows follow each other without a gap: a frame
// one pixel wide along its four sides in frame, the pixels inside it in fill.
void wm_pixel_rows_paint_framed(uint32_t* destination, int32_t width, int32_t height, uint32_t fill,
                                uint32_t frame);

using wm_pixel_rows_function = void (*)(uint32_t* destination, uint64_t destination_stride,
                                        const uint32_t* source, uint64_t source_stride,
                                        int32_t width, int32_t height);

// One way of doing both, for the tests to compare.
struct wm_pixel_rows_kernels {
  const char* name;
  wm_pixel_rows_function compose;
  wm_pixel_rows_function sync;
};

// Every way this build has that this processor can run, the scalar reference first; returns their
// number, at most wm_pixel_rows_kernel_capacity.
inline constexpr uint64_t wm_pixel_rows_kernel_capacity = 4;
uint64_t wm_pixel_rows_kernels_available(wm_pixel_rows_kernels* kernels);
