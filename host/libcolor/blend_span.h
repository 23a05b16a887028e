// The ways this library blends a run of pixels, for the tests to compare each with the others.
#pragma once

#include <stdint.h>

using color_span_function = void (*)(uint32_t* background, const uint32_t* foreground,
                                     uint64_t count);

struct color_span_kernel {
  const char* name;
  color_span_function compose;
};

// Every way that this processor can run, the pixel-by-pixel one first; returns their number, at
// most color_span_kernel_capacity.
inline constexpr uint64_t color_span_kernel_capacity = 3;
uint64_t color_span_kernels_available(color_span_kernel* kernels);
