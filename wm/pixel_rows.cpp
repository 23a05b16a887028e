#include "pixel_rows.h"

#include <immintrin.h>

#include "../platform/libcolor.h"
#include "cpu.h"

namespace {

constexpr uint32_t alpha_bits = 0xff000000u;
constexpr uint32_t colour_bits = 0x00ffffffu;

// A short chunk, pixel by pixel: where the colour library's blend is visible to the compiler (a
// link-time optimised build) its body is vectorised with the selection; elsewhere the call stays
// behind the test and is made for the translucent pixels only.
__attribute__((always_inline)) inline void compose_span(uint32_t* __restrict destination,
                                                        const uint32_t* __restrict source,
                                                        int32_t width) {
#pragma GCC unroll 1
  for (int32_t c = 0; c < width; ++c) {
    const uint32_t pixel = source[c];
    const uint32_t alpha = pixel >> 24;
    const uint32_t below = destination[c];
    destination[c] = alpha == 255 ? pixel : alpha == 0 ? below : lib_color_blend(below, pixel);
  }
}

// A chunk whose pixels are all one translucent colour, such as the resize shade's: the colour's
// share of each blend is the same for every pixel, and the compiler, given the library's blend,
// works it out once and leaves the background's share alone in the loop, with no selection.
__attribute__((always_inline)) inline void compose_uniform(uint32_t* __restrict destination,
                                                           int32_t width, uint32_t colour) {
#pragma GCC unroll 1
  for (int32_t c = 0; c < width; ++c) destination[c] = lib_color_blend(destination[c], colour);
}

void compose_row_scalar(uint32_t* destination, const uint32_t* source, int32_t width) {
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

void sync_row_scalar(uint32_t* destination, const uint32_t* source, int32_t width) {
  for (int32_t c = 0; c < width; ++c) destination[c] = source[c] & colour_bits;
}

// The wide chunks of a row that are neither all opaque nor all clear, gathered while they follow
// each other and handed to the colour library as one run, which it blends in vectors.
struct pending_run {
  int32_t start = 0;
  int32_t end = 0;
};

__attribute__((always_inline)) inline void send(pending_run& run, uint32_t* destination,
                                                const uint32_t* source) {
  if (run.end > run.start) {
    lib_color_blend_span(destination + run.start, source + run.start,
                         uint64_t(run.end - run.start));
  }
  run.start = run.end;
}

__attribute__((always_inline)) inline void extend(pending_run& run, int32_t c, int32_t length,
                                                  uint32_t* destination, const uint32_t* source) {
  if (run.end != c) {
    send(run, destination, source);
    run.start = c;
  }
  run.end = c + length;
}

// Windows are mostly opaque, the cursor's and the shade's surroundings mostly clear: a chunk of
// pixels that is all one or the other is copied or skipped whole. A wide chunk of anything else
// joins a run for the colour library; a short one is composed by the span, which the vectoriser
// turns into whole vectors since a chunk is a multiple of their width. Long chunks keep the tests
// cheap on wide rows; short ones catch the runs of narrow zones and row ends. A client may draw
// into its pixels meanwhile, so a short chunk is read from its pixels once, into registers: the
// copy and the span take what the test saw, and no pixel written between the two is copied with
// its alpha ignored. The library reads a run once more and composes each pixel by what it read.
enum class chunk_kind : uint8_t { done, mixed };
inline constexpr int32_t wide_chunk = 32;

template <int32_t chunk>
chunk_kind compose_chunk_sse2(uint32_t* destination, const uint32_t* source) {
  constexpr int32_t vectors = chunk / 4;
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(alpha_bits));
  __m128i read[vectors];
  __m128i all = alpha;
  __m128i any = _mm_setzero_si128();
  for (int32_t k = 0; k < vectors; ++k) {
    read[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * k));
    all = _mm_and_si128(all, read[k]);
    any = _mm_or_si128(any, read[k]);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, alpha)) == 0xffff) {
    for (int32_t k = 0; k < vectors; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * k), read[k]);
    }
    return chunk_kind::done;
  }
  const __m128i any_alpha = _mm_and_si128(any, alpha);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(any_alpha, _mm_setzero_si128())) == 0xffff) {
    return chunk_kind::done;
  }
  if constexpr (chunk >= wide_chunk) return chunk_kind::mixed;
  alignas(16) uint32_t pixels[chunk];
  for (int32_t k = 0; k < vectors; ++k) {
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 4 * k), read[k]);
  }
  compose_span(destination, pixels, chunk);
  return chunk_kind::done;
}

void compose_row_sse2(uint32_t* destination, const uint32_t* source, int32_t width) {
  pending_run run;
  int32_t c = 0;
  for (; c + 32 <= width; c += 32) {
    if (compose_chunk_sse2<32>(destination + c, source + c) == chunk_kind::mixed) {
      extend(run, c, 32, destination, source);
    }
  }
  send(run, destination, source);
  for (; c + 4 <= width; c += 4) compose_chunk_sse2<4>(destination + c, source + c);
  if (c < width) compose_row_scalar(destination + c, source + c, width - c);
}

void sync_row_sse2(uint32_t* destination, const uint32_t* source, int32_t width) {
  const __m128i colour = _mm_set1_epi32(static_cast<int>(colour_bits));
  int32_t c = 0;
  for (; c + 4 <= width; c += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + c), _mm_and_si128(pixels, colour));
  }
  sync_row_scalar(destination + c, source + c, width - c);
}

template <int32_t chunk>
__attribute__((target("avx2"), always_inline)) inline chunk_kind compose_chunk_avx2(
    uint32_t* destination, const uint32_t* source) {
  constexpr int32_t vectors = chunk / 8;
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(alpha_bits));
  __m256i read[vectors];
  read[0] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
  __m256i all = read[0];
  __m256i any = read[0];
  for (int32_t k = 1; k < vectors; ++k) {
    read[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 8 * k));
    all = _mm256_and_si256(all, read[k]);
    any = _mm256_or_si256(any, read[k]);
  }
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha)) == -1) {
    for (int32_t k = 0; k < vectors; ++k) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 8 * k), read[k]);
    }
    return chunk_kind::done;
  }
  if (_mm256_testz_si256(any, alpha)) return chunk_kind::done;
  if constexpr (chunk >= wide_chunk) {
    // Every pixel the same when each bit is set in all of them or in none; then the one colour
    // is translucent, since the chunk is neither all opaque nor all clear.
    const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(all));
    const __m256i same =
        _mm256_and_si256(_mm256_cmpeq_epi32(all, any), _mm256_cmpeq_epi32(all, first));
    if (_mm256_movemask_epi8(same) != -1) return chunk_kind::mixed;
    compose_uniform(destination, chunk, uint32_t(_mm256_cvtsi256_si32(all)));
    return chunk_kind::done;
  }
  alignas(32) uint32_t pixels[chunk];
  for (int32_t k = 0; k < vectors; ++k) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(pixels + 8 * k), read[k]);
  }
  compose_span(destination, pixels, chunk);
  return chunk_kind::done;
}

// The last pixels of a row, fewer than a short chunk, loaded under a mask: the lanes past the row
// read as clear pixels, which leave what lies below, and only the row's lanes are stored. Zones cut
// at window edges have rows of any width, so a tail is in nearly every row of them.
__attribute__((target("avx2"), always_inline)) inline void compose_tail_avx2(uint32_t* destination,
                                                                             const uint32_t* source,
                                                                             int32_t count) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(alpha_bits));
  const __m256i lanes =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i read = _mm256_maskload_epi32(reinterpret_cast<const int*>(source), lanes);
  if (_mm256_testz_si256(read, alpha)) return;
  const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(read, alpha), alpha);
  if (_mm256_testc_si256(opaque, lanes)) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(destination), lanes, read);
    return;
  }
  alignas(32) uint32_t pixels[8];
  alignas(32) uint32_t below[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(pixels), read);
  _mm256_store_si256(reinterpret_cast<__m256i*>(below),
                     _mm256_maskload_epi32(reinterpret_cast<const int*>(destination), lanes));
  compose_span(below, pixels, 8);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(destination), lanes,
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(below)));
}

// The rows of a small zone such as the cursor's are a chunk or two each: the row kernels are
// inlined into their row loops, so that the constants are set up once a rectangle, and the narrower
// tails are called only where a row has one.
__attribute__((target("avx2"), always_inline)) inline void compose_row_avx2(uint32_t* destination,
                                                                            const uint32_t* source,
                                                                            int32_t width) {
  pending_run run;
  int32_t c = 0;
  for (; c + 64 <= width; c += 64) {
    if (compose_chunk_avx2<64>(destination + c, source + c) == chunk_kind::mixed) {
      extend(run, c, 64, destination, source);
    }
  }
  send(run, destination, source);
  for (; c + 8 <= width; c += 8) compose_chunk_avx2<8>(destination + c, source + c);
  if (c < width) compose_tail_avx2(destination + c, source + c, width - c);
}

// The same chunks where AVX-512 is there: the vectoriser then builds the composing span from its
// shorter sequences (compares into mask registers, three-way logic) on the same 256-bit vectors.
// GCC would build the span from 512-bit vectors here, which measured a quarter slower on mixed
// chunks than the 256-bit ones; clang takes no vector width in the attribute.
#if defined(__clang__)
#define WM_AVX512_TARGET "avx2,avx512f,avx512vl,avx512bw,avx512dq"
#else
#define WM_AVX512_TARGET "avx2,avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=256"
#endif

// A wide chunk in four 512-bit vectors: half the loads, tests and stores of the 256-bit form, which
// copied opaque rows at 1.07 to 1.21 times memcpy's time where this form takes 1.00 to 1.01.
__attribute__((target(WM_AVX512_TARGET), always_inline)) inline chunk_kind compose_wide_avx512(
    uint32_t* destination, const uint32_t* source) {
  const __m512i alpha = _mm512_set1_epi32(static_cast<int>(alpha_bits));
  __m512i read[4];
  for (int32_t k = 0; k < 4; ++k) read[k] = _mm512_loadu_si512(source + 16 * k);
  const __m512i all =
      _mm512_and_si512(_mm512_and_si512(read[0], read[1]), _mm512_and_si512(read[2], read[3]));
  const __m512i any =
      _mm512_or_si512(_mm512_or_si512(read[0], read[1]), _mm512_or_si512(read[2], read[3]));
  if (_mm512_cmpneq_epi32_mask(_mm512_and_si512(all, alpha), alpha) == 0) {
    for (int32_t k = 0; k < 4; ++k) _mm512_storeu_si512(destination + 16 * k, read[k]);
    return chunk_kind::done;
  }
  if (_mm512_test_epi32_mask(any, alpha) == 0) return chunk_kind::done;
  // Every pixel the same when each bit is set in all of them or in none; then the one colour is
  // translucent, since the chunk is neither all opaque nor all clear.
  const int first = _mm512_cvtsi512_si32(all);
  if (_mm512_cmpneq_epi32_mask(all, any) != 0 ||
      _mm512_cmpneq_epi32_mask(all, _mm512_set1_epi32(first)) != 0) {
    return chunk_kind::mixed;
  }
  compose_uniform(destination, 64, uint32_t(first));
  return chunk_kind::done;
}

__attribute__((target(WM_AVX512_TARGET), always_inline)) inline void compose_row_avx512(
    uint32_t* destination, const uint32_t* source, int32_t width) {
  pending_run run;
  int32_t c = 0;
  for (; c + 64 <= width; c += 64) {
    if (compose_wide_avx512(destination + c, source + c) == chunk_kind::mixed) {
      extend(run, c, 64, destination, source);
    }
  }
  send(run, destination, source);
  for (; c + 8 <= width; c += 8) compose_chunk_avx2<8>(destination + c, source + c);
  if (c < width) compose_tail_avx2(destination + c, source + c, width - c);
}

__attribute__((target("avx2"), always_inline)) inline void sync_row_avx2(uint32_t* destination,
                                                                         const uint32_t* source,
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
  for (; c + 8 <= width; c += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + c));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + c),
                        _mm256_and_si256(pixels, colour));
  }
  if (c < width) sync_row_sse2(destination + c, source + c, width - c);
}

// 512-bit vectors, and the row's last pixels under a lane mask: a row of the cursor's zone is one
// vector, a zone's column of single pixels one masked store a row. A longer row is stored line by
// line of the cache, its first pixels up to a line's start under a mask: a store across two lines
// costs two, and a framebuffer's rows need not start on a line.
__attribute__((target(WM_AVX512_TARGET), always_inline)) inline void sync_row_avx512(
    uint32_t* destination, const uint32_t* source, int32_t width) {
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(colour_bits));
  int32_t c = 0;
  const auto into_line = static_cast<int32_t>(reinterpret_cast<uintptr_t>(destination) / 4 % 16);
  if (width >= 64 && into_line != 0) {
    c = 16 - into_line;
    const auto lanes = static_cast<__mmask16>((1u << c) - 1);
    const __m512i pixels = _mm512_maskz_loadu_epi32(lanes, source);
    _mm512_mask_storeu_epi32(destination, lanes, _mm512_and_si512(pixels, colour));
  }
  for (; c + 64 <= width; c += 64) {
    __m512i read[4];
    for (int32_t k = 0; k < 4; ++k) read[k] = _mm512_loadu_si512(source + c + 16 * k);
    for (int32_t k = 0; k < 4; ++k) {
      _mm512_storeu_si512(destination + c + 16 * k, _mm512_and_si512(read[k], colour));
    }
  }
  for (; c + 16 <= width; c += 16) {
    _mm512_storeu_si512(destination + c, _mm512_and_si512(_mm512_loadu_si512(source + c), colour));
  }
  if (c < width) {
    const auto lanes = static_cast<__mmask16>((1u << (width - c)) - 1);
    const __m512i pixels = _mm512_maskz_loadu_epi32(lanes, source + c);
    _mm512_mask_storeu_epi32(destination + c, lanes, _mm512_and_si512(pixels, colour));
  }
}

using row_function = void (*)(uint32_t* destination, const uint32_t* source, int32_t width);

// The row loop is instantiated for each row kernel, so that the row is called directly.
template <row_function row>
void rows(uint32_t* destination, uint64_t destination_stride, const uint32_t* source,
          uint64_t source_stride, int32_t width, int32_t height) {
  for (int32_t r = 0; r < height; ++r) {
    row(destination, source, width);
    destination += destination_stride;
    source += source_stride;
  }
}

template <row_function row>
__attribute__((target("avx2"))) void rows_avx2(uint32_t* destination, uint64_t destination_stride,
                                               const uint32_t* source, uint64_t source_stride,
                                               int32_t width, int32_t height) {
  for (int32_t r = 0; r < height; ++r) {
    row(destination, source, width);
    destination += destination_stride;
    source += source_stride;
  }
}

template <row_function row>
__attribute__((target(WM_AVX512_TARGET))) void rows_avx512(uint32_t* destination,
                                                           uint64_t destination_stride,
                                                           const uint32_t* source,
                                                           uint64_t source_stride, int32_t width,
                                                           int32_t height) {
  for (int32_t r = 0; r < height; ++r) {
    row(destination, source, width);
    destination += destination_stride;
    source += source_stride;
  }
}

// A zone narrower than a wide chunk, as the cursor's is: every row is short chunks and a tail,
// composed in one loop that calls nothing where the blend is inlined, so that the constants and the
// counters stay in registers from row to row.
__attribute__((target("avx2"), always_inline)) inline bool compose_narrow_rows_avx2(
    uint32_t* destination, uint64_t destination_stride, const uint32_t* source,
    uint64_t source_stride, int32_t width, int32_t height) {
  if (width >= 64) return false;
  const int32_t whole = width & ~7;
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < whole; c += 8) compose_chunk_avx2<8>(destination + c, source + c);
    if (whole < width) compose_tail_avx2(destination + whole, source + whole, width - whole);
    destination += destination_stride;
    source += source_stride;
  }
  return true;
}

__attribute__((target("avx2"))) void compose_rows_avx2(uint32_t* destination,
                                                       uint64_t destination_stride,
                                                       const uint32_t* source,
                                                       uint64_t source_stride, int32_t width,
                                                       int32_t height) {
  if (compose_narrow_rows_avx2(destination, destination_stride, source, source_stride, width,
                               height)) {
    return;
  }
  rows_avx2<compose_row_avx2>(destination, destination_stride, source, source_stride, width,
                              height);
}

// A 512-bit vector's halves and a vector of two halves, in the forms with a zeroing mask: the plain
// ones leave the compiler an undefined vector that it warns about.
__attribute__((target(WM_AVX512_TARGET), always_inline)) inline __m256i half_of(__m512i pixels,
                                                                                int half) {
  return half == 0 ? _mm512_maskz_extracti64x4_epi64(0xff, pixels, 0)
                   : _mm512_maskz_extracti64x4_epi64(0xff, pixels, 1);
}
__attribute__((target(WM_AVX512_TARGET), always_inline)) inline __m512i joined(__m256i low,
                                                                               __m256i high) {
  return _mm512_maskz_inserti64x4(0xff, _mm512_castsi256_si512(low), high, 1);
}

// The narrow rows' stores to the back buffer, eight pixels at a time. The zone above often reads
// these pixels back at once, and a load waits for a masked store to complete where it takes an
// unmasked one's pixels straight away, so a whole half is stored unmasked. Whole 512-bit stores and
// loads, which cross two cache lines wherever a row does not start on one, made the cursor's move
// frame a third slower.
__attribute__((target(WM_AVX512_TARGET), always_inline)) inline void store_lanes_avx512(
    uint32_t* destination, __m256i pixels, __mmask8 lanes) {
  if (lanes == 0xff) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), pixels);
  } else if (lanes != 0) {
    _mm256_mask_storeu_epi32(destination, lanes, pixels);
  }
}

// GCC builds the composing span from 512-bit vectors only where the function asks for them. On
// sixteen pixels of the cursor's rows they blend faster than two 256-bit halves.
#if defined(__clang__)
#define WM_AVX512_WIDE_TARGET WM_AVX512_TARGET
#else
#define WM_AVX512_WIDE_TARGET "avx2,avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"
#endif

// Sixteen pixels of a narrow row under a lane mask, whose lanes past the row read as clear pixels
// and are not stored. They are tested in one vector: the cursor's rows, one translucent pixel each,
// cost a test and one blend of sixteen a row instead of two tests and a blend of eight.
__attribute__((target(WM_AVX512_WIDE_TARGET), always_inline)) inline void compose_sixteen_avx512(
    uint32_t* destination, const uint32_t* source, __mmask16 lanes) {
  const __m512i alpha = _mm512_set1_epi32(static_cast<int>(alpha_bits));
  const __m512i read = _mm512_maskz_loadu_epi32(lanes, source);
  const __mmask16 opaque = _mm512_cmpeq_epi32_mask(_mm512_and_si512(read, alpha), alpha);
  const __mmask16 clear = _mm512_testn_epi32_mask(read, alpha);
  if (clear == 0xffff) return;
  if (static_cast<__mmask16>(opaque | clear) == 0xffff) {
    store_lanes_avx512(destination, half_of(read, 0), static_cast<__mmask8>(opaque));
    store_lanes_avx512(destination + 8, half_of(read, 1), static_cast<__mmask8>(opaque >> 8));
    return;
  }
  const auto low = static_cast<__mmask8>(lanes);
  const auto high = static_cast<__mmask8>(lanes >> 8);
  // The span works on copies, each written by one 512-bit store that its 512-bit loads can take.
  alignas(64) uint32_t pixels[16];
  alignas(64) uint32_t below[16];
  _mm512_store_si512(pixels, read);
  const __m256i low_below = _mm256_maskz_loadu_epi32(low, destination);
  const __m256i high_below = _mm256_maskz_loadu_epi32(high, destination + 8);
  _mm512_store_si512(below, joined(low_below, high_below));
  compose_span(below, pixels, 16);
  const __m512i composed = _mm512_load_si512(below);
  store_lanes_avx512(destination, half_of(composed, 0), low);
  store_lanes_avx512(destination + 8, half_of(composed, 1), high);
}

// Rows narrower than a wide chunk, as the cursor's and the pieces of cut zones are, sixteen pixels
// at a time and the row's last ones under a lane mask. Not inlined, so that its own target decides
// how the span is vectorised.
__attribute__((target(WM_AVX512_WIDE_TARGET), noinline)) void compose_narrow_rows_avx512(
    uint32_t* destination, uint64_t destination_stride, const uint32_t* source,
    uint64_t source_stride, int32_t width, int32_t height) {
  const int32_t whole = width & ~15;
  const auto tail = static_cast<__mmask16>((1u << (width - whole)) - 1);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < whole; c += 16) {
      compose_sixteen_avx512(destination + c, source + c, 0xffff);
    }
    if (tail != 0) compose_sixteen_avx512(destination + whole, source + whole, tail);
    destination += destination_stride;
    source += source_stride;
  }
}

__attribute__((target(WM_AVX512_TARGET))) void compose_rows_avx512(uint32_t* destination,
                                                                   uint64_t destination_stride,
                                                                   const uint32_t* source,
                                                                   uint64_t source_stride,
                                                                   int32_t width, int32_t height) {
  if (width < 64) {
    compose_narrow_rows_avx512(destination, destination_stride, source, source_stride, width,
                               height);
    return;
  }
  rows_avx512<compose_row_avx512>(destination, destination_stride, source, source_stride, width,
                                  height);
}

constexpr wm_pixel_rows_kernels scalar{"scalar", rows<compose_row_scalar>, rows<sync_row_scalar>};
constexpr wm_pixel_rows_kernels sse2{"sse2", rows<compose_row_sse2>, rows<sync_row_sse2>};
constexpr wm_pixel_rows_kernels avx2{"avx2", compose_rows_avx2, rows_avx2<sync_row_avx2>};
constexpr wm_pixel_rows_kernels avx512{"avx512", compose_rows_avx512, rows_avx512<sync_row_avx512>};

// Each pixel is written once, row after row, so that a block just taken is gone through in one
// pass.
__attribute__((always_inline)) inline void paint_framed(uint32_t* destination, int32_t width,
                                                        int32_t height, uint32_t fill,
                                                        uint32_t frame) {
  for (int32_t c = 0; c < width; ++c) destination[c] = frame;
  for (int32_t r = 1; r + 1 < height; ++r) {
    uint32_t* row = destination + int64_t{r} * width;
    row[0] = frame;
    for (int32_t c = 1; c + 1 < width; ++c) row[c] = fill;
    row[width - 1] = frame;
  }
  if (height > 1) {
    uint32_t* bottom = destination + int64_t{height - 1} * width;
    for (int32_t c = 0; c < width; ++c) bottom[c] = frame;
  }
}

void paint_framed_baseline(uint32_t* destination, int32_t width, int32_t height, uint32_t fill,
                           uint32_t frame) {
  paint_framed(destination, width, height, fill, frame);
}

__attribute__((target("avx2"))) void paint_framed_avx2(uint32_t* destination, int32_t width,
                                                       int32_t height, uint32_t fill,
                                                       uint32_t frame) {
  paint_framed(destination, width, height, fill, frame);
}

const wm_pixel_rows_kernels* chosen = nullptr;

// Only the main thread composes, so the first call decides without a lock.
const wm_pixel_rows_kernels& fastest() {
  if (chosen == nullptr) chosen = wm_cpu_avx512() ? &avx512 : wm_cpu_avx2() ? &avx2 : &sse2;
  return *chosen;
}

}  // namespace

void wm_pixel_rows_compose(uint32_t* destination, uint64_t destination_stride,
                           const uint32_t* source, uint64_t source_stride, int32_t width,
                           int32_t height) {
  fastest().compose(destination, destination_stride, source, source_stride, width, height);
}

void wm_pixel_rows_sync(uint32_t* destination, uint64_t destination_stride, const uint32_t* source,
                        uint64_t source_stride, int32_t width, int32_t height) {
  fastest().sync(destination, destination_stride, source, source_stride, width, height);
}

uint64_t wm_pixel_rows_kernels_available(wm_pixel_rows_kernels* kernels) {
  uint64_t count = 0;
  kernels[count++] = scalar;
  kernels[count++] = sse2;
  if (wm_cpu_avx2()) kernels[count++] = avx2;
  if (wm_cpu_avx512()) kernels[count++] = avx512;
  return count;
}

void wm_pixel_rows_paint_framed(uint32_t* destination, int32_t width, int32_t height, uint32_t fill,
                                uint32_t frame) {
  if (width <= 0 || height <= 0) return;
  if (wm_cpu_avx2()) {
    paint_framed_avx2(destination, width, height, fill, frame);
  } else {
    paint_framed_baseline(destination, width, height, fill, frame);
  }
}
