// The per-pixel work of composition, one row at a time: laying an object's pixels over the back
// buffer, and copying the back buffer to the framebuffer. The fast versions use the widest vector
// unit the processor and the system allow, chosen at the first call; the scalar versions are the
// reference the fast ones are tested against.
#pragma once

#include <stdint.h>

// Each pixel of source over the pixel of destination at the same column: alpha 0 leaves it,
// alpha 255 replaces it, any other alpha replaces it with lib_color_blend (destination, source),
// called once for each such pixel.
void wm_pixel_row_compose(uint32_t* destination, const uint32_t* source, int32_t width);
// Copies width pixels with their top byte cleared.
void wm_pixel_row_sync(uint32_t* destination, const uint32_t* source, int32_t width);

using wm_pixel_row_function = void (*)(uint32_t* destination, const uint32_t* source,
                                       int32_t width);

// One way of doing the two rows, for the tests to compare.
struct wm_pixel_row_kernels {
  const char* name;
  wm_pixel_row_function compose;
  wm_pixel_row_function sync;
};

// Every way this build has, the scalar reference first; only those this processor can run.
// Returns their number (at most wm_pixel_row_kernel_capacity).
inline constexpr uint64_t wm_pixel_row_kernel_capacity = 3;
uint64_t wm_pixel_row_kernels_available(wm_pixel_row_kernels* kernels);
