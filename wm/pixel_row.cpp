#include "pixel_row.h"

#include <cpuid.h>
#include <immintrin.h>

#include "../platform/libcolor.h"

namespace {

constexpr uint32_t alpha_bits = 0xff000000u;
constexpr uint32_t colour_bits = 0x00ffffffu;

// The rule for one pixel, in the form the vectoriser takes: every lane is selected from the
// source, the old value or the blend. Where the colour library's blend is visible to the compiler
// (a link-time optimised build) its body is vectorised with the rest; elsewhere the call stays
// behind the test and is made for the translucent pixels only.
__attribute__((always_inline)) inline void compose_span(uint32_t* __restrict destination,
                                                        const uint32_t* __restrict source,
                                                        int32_t width) {
  for (int32_t c = 0; c < width; ++c) {
    const uint32_t pixel = source[c];
    const uint32_t alpha = pixel >> 24;
    const uint32_t below = destination[c];
    destination[c] = alpha == 255 ? pixel : alpha == 0 ? below : lib_color_blend(below, pixel);
  }
}

void compose_scalar(uint32_t* destination, const uint32_t* source, int32_t width) {
  for (int32_t c = 0; c < width; ++c) {
    const uint32_t pixel = source[c];
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
      destination[c] = pixel;
    } else if (alpha != 0) {
      destination[c] = lib_color_blend(destination[c], pixel);
    }
  }
}

void sync_scalar(uint32_t* destination, const uint32_t* source, int32_t width) {
  for (int32_t c = 0; c < width; ++c) destination[c] = source[c] & colour_bits;
}

// Windows are mostly opaque, the cursor's and the shade's surroundings mostly clear: a block of
// pixels that is all one or the other is copied or skipped whole, and the pixels between such
// blocks are composed together as one span.
enum class block_kind { opaque, clear, mixed };

block_kind kind_sse2(const uint32_t* source) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(alpha_bits));
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
  const __m128i masked = _mm_and_si128(pixels, alpha);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(masked, alpha)) == 0xffff) return block_kind::opaque;
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(masked, _mm_setzero_si128())) == 0xffff) {
    return block_kind::clear;
  }
  return block_kind::mixed;
}

void compose_sse2(uint32_t* destination, const uint32_t* source, int32_t width) {
  constexpr int32_t block = 4;
  int32_t c = 0;
  while (c + block <= width) {
    const block_kind kind = kind_sse2(source + c);
    if (kind == block_kind::opaque) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + c),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + c)));
      c += block;
    } else if (kind == block_kind::clear) {
      c += block;
    } else {
      int32_t end = c + block;
      while (end + block <= width && kind_sse2(source + end) == block_kind::mixed) end += block;
      compose_span(destination + c, source + c, end - c);
      c = end;
    }
  }
  compose_span(destination + c, source + c, width - c);
}

void sync_sse2(uint32_t* destination, const uint32_t* source, int32_t width) {
  const __m128i colour = _mm_set1_epi32(static_cast<int>(colour_bits));
  int32_t c = 0;
  for (; c + 16 <= width; c += 16) {
    for (int32_t k = 0; k < 16; k += 4) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + c + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + c + k),
                       _mm_and_si128(pixels, colour));
    }
  }
  sync_scalar(destination + c, source + c, width - c);
}

__attribute__((target("avx2"))) block_kind kind_avx2(const uint32_t* source) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(alpha_bits));
  const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
  const __m256i masked = _mm256_and_si256(pixels, alpha);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(masked, alpha)) == -1) return block_kind::opaque;
  if (_mm256_testz_si256(pixels, alpha)) return block_kind::clear;
  return block_kind::mixed;
}

__attribute__((target("avx2"))) void compose_avx2(uint32_t* destination, const uint32_t* source,
                                                  int32_t width) {
  constexpr int32_t block = 8;
  int32_t c = 0;
  while (c + block <= width) {
    const block_kind kind = kind_avx2(source + c);
    if (kind == block_kind::opaque) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + c),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + c)));
      c += block;
    } else if (kind == block_kind::clear) {
      c += block;
    } else {
      int32_t end = c + block;
      while (end + block <= width && kind_avx2(source + end) == block_kind::mixed) end += block;
      compose_span(destination + c, source + c, end - c);
      c = end;
    }
  }
  compose_span(destination + c, source + c, width - c);
}

__attribute__((target("avx2"))) void sync_avx2(uint32_t* destination, const uint32_t* source,
                                               int32_t width) {
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(colour_bits));
  int32_t c = 0;
  for (; c + 32 <= width; c += 32) {
    for (int32_t k = 0; k < 32; k += 8) {
      const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + c + k));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + c + k),
                          _mm256_and_si256(pixels, colour));
    }
  }
  sync_sse2(destination + c, source + c, width - c);
}

// AVX2 needs the processor to have it and the system to save the wide registers on a switch.
bool avx2_usable() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool osxsave = (ecx & bit_OSXSAVE) != 0;
  const bool avx = (ecx & bit_AVX) != 0;
  if (!osxsave || !avx) return false;
  uint32_t xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  constexpr uint32_t sse_and_avx_state = 0x6;
  if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & bit_AVX2) != 0;
}

constexpr wm_pixel_row_kernels scalar{"scalar", compose_scalar, sync_scalar};
constexpr wm_pixel_row_kernels sse2{"sse2", compose_sse2, sync_sse2};
constexpr wm_pixel_row_kernels avx2{"avx2", compose_avx2, sync_avx2};

const wm_pixel_row_kernels* chosen = nullptr;

// Only the main thread composes, so the first call decides without a lock.
const wm_pixel_row_kernels& fastest() {
  if (chosen == nullptr) chosen = avx2_usable() ? &avx2 : &sse2;
  return *chosen;
}

}  // namespace

void wm_pixel_row_compose(uint32_t* destination, const uint32_t* source, int32_t width) {
  fastest().compose(destination, source, width);
}

void wm_pixel_row_sync(uint32_t* destination, const uint32_t* source, int32_t width) {
  fastest().sync(destination, source, width);
}

uint64_t wm_pixel_row_kernels_available(wm_pixel_row_kernels* kernels) {
  uint64_t count = 0;
  kernels[count++] = scalar;
  kernels[count++] = sse2;
  if (avx2_usable()) kernels[count++] = avx2;
  return count;
}
