#include "zone_scan.h"

#include <immintrin.h>

#include "cpu.h"
#include "zone.h"

namespace {

// The x, y, width and height words of eight records, one vector each. A record's first sixteen
// bytes hold its five words and then padding, so a plain load reaches them; the unpacks transpose
// eight such loads.
struct columns {
  __m128i left, top, width, height;
};

template <typename Load>
__attribute__((always_inline)) inline columns transpose(Load load) {
  const __m128i r0 = load(0), r1 = load(1), r2 = load(2), r3 = load(3);
  const __m128i r4 = load(4), r5 = load(5), r6 = load(6), r7 = load(7);
  // x y z w per pair of records, then h and padding.
  const __m128i low01 = _mm_unpacklo_epi16(r0, r1), low23 = _mm_unpacklo_epi16(r2, r3);
  const __m128i low45 = _mm_unpacklo_epi16(r4, r5), low67 = _mm_unpacklo_epi16(r6, r7);
  const __m128i high01 = _mm_unpackhi_epi16(r0, r1), high23 = _mm_unpackhi_epi16(r2, r3);
  const __m128i high45 = _mm_unpackhi_epi16(r4, r5), high67 = _mm_unpackhi_epi16(r6, r7);
  const __m128i xy0 = _mm_unpacklo_epi32(low01, low23), xy1 = _mm_unpacklo_epi32(low45, low67);
  const __m128i zw0 = _mm_unpackhi_epi32(low01, low23), zw1 = _mm_unpackhi_epi32(low45, low67);
  const __m128i h0 = _mm_unpacklo_epi32(high01, high23), h1 = _mm_unpacklo_epi32(high45, high67);
  return {_mm_unpacklo_epi64(xy0, xy1), _mm_unpackhi_epi64(xy0, xy1), _mm_unpackhi_epi64(zw0, zw1),
          _mm_unpacklo_epi64(h0, h1)};
}

// Eight records at a time in 16-bit lanes. The sums stay within 16 bits because every zone lies
// inside the screen, and the screen is at most 32767 pixels wide and high. The tail of fewer than
// eight records is left to the scalar search.
uint64_t first_overlap_sse2_from(const wm_zone_entry& rectangle, uint64_t skip, uint64_t j) {
  const uint64_t count = wm->zone_count;
  const __m128i a_left = _mm_set1_epi16(rectangle.x);
  const __m128i a_top = _mm_set1_epi16(rectangle.y);
  const __m128i a_right = _mm_set1_epi16(static_cast<int16_t>(rectangle.x + rectangle.width));
  const __m128i a_bottom = _mm_set1_epi16(static_cast<int16_t>(rectangle.y + rectangle.height));
  const wm_zone_entry* list = wm->zone_list;
  for (; j + 8 <= count; j += 8) {
    const columns b = transpose(
        [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(list + j + k)); });
    const __m128i b_right = _mm_add_epi16(b.left, b.width);
    const __m128i b_bottom = _mm_add_epi16(b.top, b.height);
    const __m128i overlap = _mm_and_si128(
        _mm_and_si128(_mm_cmpgt_epi16(a_right, b.left), _mm_cmpgt_epi16(a_bottom, b.top)),
        _mm_and_si128(_mm_cmpgt_epi16(b_right, a_left), _mm_cmpgt_epi16(b_bottom, a_top)));
    auto hits = static_cast<uint32_t>(_mm_movemask_epi8(overlap));
    if (skip - j < 8) hits &= ~(3u << (2 * (skip - j)));
    if (hits != 0) return j + static_cast<uint64_t>(__builtin_ctz(hits)) / 2;
  }
  for (; j < count; ++j) {
    if (j != skip && wm_zone_overlap(rectangle, list[j])) return j;
  }
  return count;
}

// Record k of a block of sixteen in the low half, record 8 + k in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256i pair(const wm_zone_entry* block,
                                                                   int k) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 + k));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Sixteen records at a time: the same transposition on both 128-bit halves, records j to j + 7 in
// the low half and j + 8 to j + 15 in the high one, so the mask keeps the list order.
__attribute__((target("avx2"))) uint64_t first_overlap_avx2_from(const wm_zone_entry& rectangle,
                                                                 uint64_t skip, uint64_t j) {
  const uint64_t count = wm->zone_count;
  const __m256i a_left = _mm256_set1_epi16(rectangle.x);
  const __m256i a_top = _mm256_set1_epi16(rectangle.y);
  const __m256i a_right = _mm256_set1_epi16(static_cast<int16_t>(rectangle.x + rectangle.width));
  const __m256i a_bottom = _mm256_set1_epi16(static_cast<int16_t>(rectangle.y + rectangle.height));
  const wm_zone_entry* list = wm->zone_list;
  // The last block may reach past the list's end but not past its room: the lanes past the end
  // hold stale records, which the mask drops.
  constexpr uint64_t last_block = wm_zone_capacity - 16;
  for (; j < count && j <= last_block; j += 16) {
    const wm_zone_entry* block = list + j;
    const __m256i r0 = pair(block, 0), r1 = pair(block, 1), r2 = pair(block, 2);
    const __m256i r3 = pair(block, 3), r4 = pair(block, 4), r5 = pair(block, 5);
    const __m256i r6 = pair(block, 6), r7 = pair(block, 7);
    const __m256i low01 = _mm256_unpacklo_epi16(r0, r1), low23 = _mm256_unpacklo_epi16(r2, r3);
    const __m256i low45 = _mm256_unpacklo_epi16(r4, r5), low67 = _mm256_unpacklo_epi16(r6, r7);
    const __m256i high01 = _mm256_unpackhi_epi16(r0, r1), high23 = _mm256_unpackhi_epi16(r2, r3);
    const __m256i high45 = _mm256_unpackhi_epi16(r4, r5), high67 = _mm256_unpackhi_epi16(r6, r7);
    const __m256i xy0 = _mm256_unpacklo_epi32(low01, low23);
    const __m256i xy1 = _mm256_unpacklo_epi32(low45, low67);
    const __m256i zw0 = _mm256_unpackhi_epi32(low01, low23);
    const __m256i zw1 = _mm256_unpackhi_epi32(low45, low67);
    const __m256i h0 = _mm256_unpacklo_epi32(high01, high23);
    const __m256i h1 = _mm256_unpacklo_epi32(high45, high67);
    const __m256i b_left = _mm256_unpacklo_epi64(xy0, xy1);
    const __m256i b_top = _mm256_unpackhi_epi64(xy0, xy1);
    const __m256i b_right = _mm256_add_epi16(b_left, _mm256_unpackhi_epi64(zw0, zw1));
    const __m256i b_bottom = _mm256_add_epi16(b_top, _mm256_unpacklo_epi64(h0, h1));
    const __m256i overlap = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi16(a_right, b_left), _mm256_cmpgt_epi16(a_bottom, b_top)),
        _mm256_and_si256(_mm256_cmpgt_epi16(b_right, a_left), _mm256_cmpgt_epi16(b_bottom, a_top)));
    auto hits = static_cast<uint32_t>(_mm256_movemask_epi8(overlap));
    if (skip - j < 16) hits &= ~(3u << (2 * (skip - j)));
    if (count - j < 16) hits &= (1u << (2 * (count - j))) - 1;
    if (hits != 0) return j + static_cast<uint64_t>(__builtin_ctz(hits)) / 2;
  }
  if (j >= count) return count;
  // Fewer than sixteen records are left at the very end of the list's room: eight at a time, then
  // one by one.
  return first_overlap_sse2_from(rectangle, skip, j);
}

// One record at a time, for lists too short for a vector: the rectangle's edges and the list are
// read once, not again for every record.
uint64_t first_overlap_short(const wm_zone_entry& rectangle, uint64_t skip, uint64_t j) {
  const wm_zone_entry* list = wm->zone_list;
  const uint64_t count = wm->zone_count;
  const int32_t left = rectangle.x;
  const int32_t top = rectangle.y;
  const int32_t right = left + rectangle.width;
  const int32_t bottom = top + rectangle.height;
  for (; j < count; ++j) {
    const wm_zone_entry& b = list[j];
    if (j != skip && right > b.x && bottom > b.y && int32_t{b.x} + b.width > left &&
        int32_t{b.y} + b.height > top) {
      return j;
    }
  }
  return count;
}

}  // namespace

uint64_t wm_zone_first_overlap_scalar(const wm_zone_entry& rectangle, uint64_t skip) {
  for (uint64_t j = 0; j < wm->zone_count; ++j) {
    if (j != skip && wm_zone_overlap(rectangle, wm->zone_list[j])) return j;
  }
  return wm->zone_count;
}

namespace {

// From record j on; a skip before j skips nothing.
uint64_t first_overlap_from(const wm_zone_entry& rectangle, uint64_t skip, uint64_t j) {
  // A cursor move leaves a handful of zones, too few for a vector.
  if (j + 8 > wm->zone_count) return first_overlap_short(rectangle, skip, j);
  if (wm_cpu_avx2()) return first_overlap_avx2_from(rectangle, skip, j);
  return first_overlap_sse2_from(rectangle, skip, j);
}

}  // namespace

namespace {

__attribute__((target("avx2"), always_inline)) inline __m256i sixteen(const int16_t* edge,
                                                                      uint64_t j) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edge + j));
}

inline __m128i eight(const int16_t* edge, uint64_t j) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(edge + j));
}

// The overlaps among sixteen kept records from j on, two bits a record.
__attribute__((target("avx2"), always_inline)) inline uint64_t overlaps_of_sixteen(
    const wm_zone_edges& edges, uint64_t j, __m256i a_left, __m256i a_top, __m256i a_right,
    __m256i a_bottom) {
  const __m256i overlap =
      _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi16(a_right, sixteen(edges.left, j)),
                                        _mm256_cmpgt_epi16(a_bottom, sixteen(edges.top, j))),
                       _mm256_and_si256(_mm256_cmpgt_epi16(sixteen(edges.right, j), a_left),
                                        _mm256_cmpgt_epi16(sixteen(edges.bottom, j), a_top)));
  return static_cast<uint32_t>(_mm256_movemask_epi8(overlap));
}

// Thirty-two records a turn, so that a long search takes half the branches. The records past the
// end hold stale edges, which the mask drops.
__attribute__((target("avx2"))) uint64_t first_overlap_in_avx2(const wm_zone_edges& edges,
                                                               const wm_zone_entry& rectangle,
                                                               uint64_t j) {
  const uint64_t count = wm->zone_count;
  const __m256i a_left = _mm256_set1_epi16(rectangle.x);
  const __m256i a_top = _mm256_set1_epi16(rectangle.y);
  const __m256i a_right = _mm256_set1_epi16(static_cast<int16_t>(rectangle.x + rectangle.width));
  const __m256i a_bottom = _mm256_set1_epi16(static_cast<int16_t>(rectangle.y + rectangle.height));
  for (; j < count; j += 32) {
    uint64_t hits = overlaps_of_sixteen(edges, j, a_left, a_top, a_right, a_bottom) |
                    overlaps_of_sixteen(edges, j + 16, a_left, a_top, a_right, a_bottom) << 32;
    if (count - j < 32) hits &= (uint64_t{1} << (2 * (count - j))) - 1;
    if (hits != 0) return j + static_cast<uint64_t>(__builtin_ctzll(hits)) / 2;
  }
  return count;
}

uint64_t first_overlap_in_sse2(const wm_zone_edges& edges, const wm_zone_entry& rectangle,
                               uint64_t j) {
  const uint64_t count = wm->zone_count;
  const __m128i a_left = _mm_set1_epi16(rectangle.x);
  const __m128i a_top = _mm_set1_epi16(rectangle.y);
  const __m128i a_right = _mm_set1_epi16(static_cast<int16_t>(rectangle.x + rectangle.width));
  const __m128i a_bottom = _mm_set1_epi16(static_cast<int16_t>(rectangle.y + rectangle.height));
  for (; j < count; j += 8) {
    const __m128i overlap =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(a_right, eight(edges.left, j)),
                                    _mm_cmpgt_epi16(a_bottom, eight(edges.top, j))),
                      _mm_and_si128(_mm_cmpgt_epi16(eight(edges.right, j), a_left),
                                    _mm_cmpgt_epi16(eight(edges.bottom, j), a_top)));
    auto hits = static_cast<uint32_t>(_mm_movemask_epi8(overlap));
    if (count - j < 8) hits &= (1u << (2 * (count - j))) - 1;
    if (hits != 0) return j + static_cast<uint64_t>(__builtin_ctz(hits)) / 2;
  }
  return count;
}

}  // namespace

uint64_t wm_zone_first_overlap_after_in(const wm_zone_edges& edges, const wm_zone_entry& rectangle,
                                        uint64_t i) {
  if (wm_cpu_avx2()) return first_overlap_in_avx2(edges, rectangle, i + 1);
  return first_overlap_in_sse2(edges, rectangle, i + 1);
}

uint64_t wm_zone_first_overlap(const wm_zone_entry& rectangle, uint64_t skip) {
  return first_overlap_from(rectangle, skip, 0);
}

uint64_t wm_zone_first_overlap_after(const wm_zone_entry& rectangle, uint64_t i) {
  return first_overlap_from(rectangle, i, i + 1);
}

uint64_t wm_zone_first_overlap_from(const wm_zone_entry& rectangle, uint64_t skip, uint64_t from) {
  return first_overlap_from(rectangle, skip, from);
}
