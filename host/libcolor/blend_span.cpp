// The blend of a run of pixels in 16-bit lanes, one lane a channel. Per channel the blend is
// round((f * alpha + b * (255 - alpha)) / 255), with f = 255 for the alpha channel, the sum at most
// 255 * 255; the vector form computes exactly that, so it gives lib_color_blend's result. At alpha
// 0 the sum is 255 * b and at 255 it is 255 * f (and 255 * 255 for the alpha channel), so the same
// arithmetic leaves or replaces those pixels without a test.
#include "blend_span.h"

#include <immintrin.h>

#include "color_blend.h"
#include "platform/libcolor.h"

namespace {

// The rule for one pixel, for the pixels past the last whole vector.
void compose_scalar(uint32_t* background, const uint32_t* foreground, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t pixel = foreground[i];
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
      background[i] = pixel;
    } else if (alpha != 0) {
      background[i] = color_blend(background[i], pixel);
    }
  }
}

// round(x / 255) for x up to 255 * 255 is ((x + 128) * 257) >> 16: the high half of a 16-bit
// product.
constexpr short half = 0x80;
constexpr short by_257 = 257;

// Within each 128-bit lane: the alpha byte of pixel 0 and 1 (low) or 2 and 3 (high) spread over the
// four 16-bit channels of that pixel, as the byte unpacking lays the pixels out.
#define COLOR_ALPHA_LOW 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1
#define COLOR_ALPHA_HIGH 11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1

__attribute__((target("avx2"))) void compose_avx2(uint32_t* background, const uint32_t* foreground,
                                                  uint64_t count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i low_byte = _mm256_set1_epi16(0xff);
  const __m256i rounding = _mm256_set1_epi16(half);
  const __m256i divide = _mm256_set1_epi16(by_257);
  const __m256i alpha_low = _mm256_setr_epi8(COLOR_ALPHA_LOW, COLOR_ALPHA_LOW);
  const __m256i alpha_high = _mm256_setr_epi8(COLOR_ALPHA_HIGH, COLOR_ALPHA_HIGH);
  uint64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(foreground + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(background + i));
    const __m256i f_opaque = _mm256_or_si256(f, alpha_bits);
    const __m256i a_low = _mm256_shuffle_epi8(f, alpha_low);
    const __m256i a_high = _mm256_shuffle_epi8(f, alpha_high);
    const __m256i sum_low = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(f_opaque, zero), a_low),
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_xor_si256(a_low, low_byte)));
    const __m256i sum_high = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(f_opaque, zero), a_high),
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_xor_si256(a_high, low_byte)));
    const __m256i low = _mm256_mulhi_epu16(_mm256_add_epi16(sum_low, rounding), divide);
    const __m256i high = _mm256_mulhi_epu16(_mm256_add_epi16(sum_high, rounding), divide);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(background + i), _mm256_packus_epi16(low, high));
  }
  compose_scalar(background + i, foreground + i, count - i);
}

// The same on 512-bit vectors. Whole vectors are loaded and stored plainly; only the last part of
// the run goes under a mask, so that no pixel past it is read or written.
struct constants_avx512 {
  __m512i zero, alpha_bits, low_byte, rounding, divide, alpha_low, alpha_high;
};

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i blend_avx512(
    const constants_avx512& k, __m512i f, __m512i b) {
  const __m512i f_opaque = _mm512_or_si512(f, k.alpha_bits);
  const __m512i a_low = _mm512_shuffle_epi8(f, k.alpha_low);
  const __m512i a_high = _mm512_shuffle_epi8(f, k.alpha_high);
  const __m512i sum_low = _mm512_add_epi16(
      _mm512_mullo_epi16(_mm512_unpacklo_epi8(f_opaque, k.zero), a_low),
      _mm512_mullo_epi16(_mm512_unpacklo_epi8(b, k.zero), _mm512_xor_si512(a_low, k.low_byte)));
  const __m512i sum_high = _mm512_add_epi16(
      _mm512_mullo_epi16(_mm512_unpackhi_epi8(f_opaque, k.zero), a_high),
      _mm512_mullo_epi16(_mm512_unpackhi_epi8(b, k.zero), _mm512_xor_si512(a_high, k.low_byte)));
  const __m512i low = _mm512_mulhi_epu16(_mm512_add_epi16(sum_low, k.rounding), k.divide);
  const __m512i high = _mm512_mulhi_epu16(_mm512_add_epi16(sum_high, k.rounding), k.divide);
  return _mm512_packus_epi16(low, high);
}

__attribute__((target("avx512f,avx512bw"))) void compose_avx512(uint32_t* background,
                                                                const uint32_t* foreground,
                                                                uint64_t count) {
  static constexpr signed char low_bytes[64] = {COLOR_ALPHA_LOW, COLOR_ALPHA_LOW, COLOR_ALPHA_LOW,
                                                COLOR_ALPHA_LOW};
  static constexpr signed char high_bytes[64] = {COLOR_ALPHA_HIGH, COLOR_ALPHA_HIGH,
                                                 COLOR_ALPHA_HIGH, COLOR_ALPHA_HIGH};
  const constants_avx512 k{
      _mm512_setzero_si512(),        _mm512_set1_epi32(static_cast<int>(0xff000000u)),
      _mm512_set1_epi16(0xff),       _mm512_set1_epi16(half),
      _mm512_set1_epi16(by_257),     _mm512_loadu_si512(low_bytes),
      _mm512_loadu_si512(high_bytes)};
  uint64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i f = _mm512_loadu_si512(foreground + i);
    const __m512i b = _mm512_loadu_si512(background + i);
    _mm512_storeu_si512(background + i, blend_avx512(k, f, b));
  }
  if (i < count) {
    const auto lanes = static_cast<__mmask16>((1u << (count - i)) - 1);
    const __m512i f = _mm512_maskz_loadu_epi32(lanes, foreground + i);
    const __m512i b = _mm512_maskz_loadu_epi32(lanes, background + i);
    _mm512_mask_storeu_epi32(background + i, lanes, blend_avx512(k, f, b));
  }
}

color_span_function fastest() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) return compose_avx512;
  if (__builtin_cpu_supports("avx2")) return compose_avx2;
  return compose_scalar;
}

}  // namespace

extern "C" void lib_color_blend_span(uint32_t* background, const uint32_t* foreground,
                                     uint64_t count) {
  static const color_span_function chosen = fastest();
  chosen(background, foreground, count);
}

uint64_t color_span_kernels_available(color_span_kernel* kernels) {
  __builtin_cpu_init();
  uint64_t count = 0;
  kernels[count++] = {"scalar", compose_scalar};
  if (__builtin_cpu_supports("avx2")) kernels[count++] = {"avx2", compose_avx2};
  if (__builtin_cpu_supports("avx512bw")) kernels[count++] = {"avx512", compose_avx512};
  return count;
}
