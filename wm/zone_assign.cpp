#include <immintrin.h>

#include "flags.h"
#include "zone.h"
#include "zone_index.h"

namespace {

// Where in the stacking list the walk of each piece starts. A piece split off at index k lies
// inside every transparent object the walk passed above k, and each of those already has a copy
// over it; walking the piece from the top again would blend those objects over it twice.
uint8_t walk_start[wm_zone_capacity];
static_assert(wm_object_capacity < 256);

// Whether a zone lies inside a transparent copy. A copy takes the rectangle its zone has at that
// moment, and from then on only that zone and the pieces later cut from it lie there: they are
// covered, and so is the copy. Every other zone overlaps no zone at all, since the zones other than
// copies tile the damage without overlap.
uint8_t covered[wm_zone_capacity];

// A split may append its pieces and then a transparent copy.
constexpr uint64_t room_per_step = wm_zone_split_pieces + 1;

// The edges of the objects of the stacking list, in its order, four objects to a vector, taken
// when the frame has many zones for its objects. The stacking list stands still through assignment
// (the frame holds the object lock), so every walk then compares a zone with four objects at a
// time instead of following each object's pointer. The lanes past the last object hold an edge
// that overlaps nothing.
constexpr uint64_t object_lanes = 4;
struct object_edges {
  alignas(16) int32_t left[wm_object_capacity];
  alignas(16) int32_t top[wm_object_capacity];
  alignas(16) int32_t right[wm_object_capacity];
  alignas(16) int32_t bottom[wm_object_capacity];
};
static_assert(wm_object_capacity % object_lanes == 0);
object_edges stacked;

void take_object_edges() {
  uint64_t k = 0;
  for (; k < wm->object_count; ++k) {
    const wm_object_entry& object = *wm->object_list[k];
    stacked.left[k] = object.x;
    stacked.top[k] = object.y;
    stacked.right[k] = int32_t{object.x} + object.width;
    stacked.bottom[k] = int32_t{object.y} + object.height;
  }
  for (; k % object_lanes != 0; ++k) {
    stacked.left[k] = stacked.top[k] = INT32_MAX;
    stacked.right[k] = stacked.bottom[k] = INT32_MIN;
  }
}

__m128i edges_at(const int32_t* edge, uint64_t k) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(edge + k));
}

// The first object from stacking index k on that the zone overlaps (the test of wm_zone_overlap),
// object_count when there is none: by the edges taken.
uint64_t next_under_by_edges(const wm_zone_entry& zone, uint64_t k) {
  const __m128i left = _mm_set1_epi32(zone.x), top = _mm_set1_epi32(zone.y);
  const __m128i right = _mm_set1_epi32(int32_t{zone.x} + zone.width);
  const __m128i bottom = _mm_set1_epi32(int32_t{zone.y} + zone.height);
  const uint32_t skipped = uint32_t(k % object_lanes);
  for (uint64_t at = k - skipped; at < wm->object_count; at += object_lanes) {
    const __m128i overlap =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(right, edges_at(stacked.left, at)),
                                    _mm_cmpgt_epi32(bottom, edges_at(stacked.top, at))),
                      _mm_and_si128(_mm_cmpgt_epi32(edges_at(stacked.right, at), left),
                                    _mm_cmpgt_epi32(edges_at(stacked.bottom, at), top)));
    uint32_t bits = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(overlap)));
    if (at < k) bits &= ~0u << skipped;
    if (bits != 0) return at + uint64_t(__builtin_ctz(bits));
  }
  return wm->object_count;
}

// The same through each object's record, for a frame with few zones: a walk mostly ends at one of
// the first objects, before taking the edges of all of them would pay.
uint64_t next_under_each(const wm_zone_entry& zone, uint64_t k) {
  while (k < wm->object_count && !wm_zone_overlap(zone, *wm->object_list[k])) ++k;
  return k;
}

// Walks zone i down the stacking list from index start. False when the list has no room left.
template <uint64_t (*next_under)(const wm_zone_entry&, uint64_t)>
bool assign(uint64_t i, uint64_t start) {
  wm_zone_entry* zone = &wm->zone_list[i];
  // The flags lie each in the object's own page: testing the overlap first spares a cold read for
  // every object the zone does not meet.
  for (uint64_t k = next_under(*zone, start); k < wm->object_count; k = next_under(*zone, k + 1)) {
    wm_object_entry* object = wm->object_list[k];
    if (!wm_flags_test(object->descriptor, WM_OBJECT_FLAG_VISIBLE)) continue;
    if (!wm_zone_room(room_per_step)) return false;
    const uint64_t first_piece = wm->zone_count;
    wm_zone_split(zone, *object);
    for (uint64_t piece = first_piece; piece < wm->zone_count; ++piece) {
      walk_start[piece] = static_cast<uint8_t>(k + 1);
      covered[piece] = covered[i];
    }
    zone->z = 0;
    zone->object = object;
    if (!wm_flags_test(object->descriptor, WM_OBJECT_FLAG_TRANSPARENT)) return true;
    const uint64_t copy = wm->zone_count;
    wm_zone_insert(zone, true);
    covered[copy] = 1;
    covered[i] = 1;
  }
  // Past the bottom the zone holds at most a transparent object, whose copy already composes it
  // here: keeping both would blend that object twice.
  zone->object = nullptr;
  return true;
}

template <uint64_t (*next_under)(const wm_zone_entry&, uint64_t)>
bool assign_all(uint64_t initial) {
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    if (wm->zone_list[i].object != nullptr) continue;
    if (!assign<next_under>(i, i < initial ? 0 : walk_start[i])) return false;
  }
  return true;
}

// When the cut zones do not fit, the whole screen is composed instead: every visible object over
// its whole area, which composition paints from the bottom up. It takes one zone per object.
void assign_whole_screen() {
  wm_zone_collapse();
  for (uint64_t k = 0; k < wm->object_count; ++k) {
    wm_object_entry* object = wm->object_list[k];
    if (!wm_flags_test(object->descriptor, WM_OBJECT_FLAG_VISIBLE)) continue;
    const wm_zone_entry zone{object->x, object->y, 0, object->width, object->height, 0, object};
    wm_zone_insert(&zone, true);
  }
}

// The copy to the framebuffer de-overlaps the list again: the zones under no copy need no search
// there.
void mark_isolated() {
  for (uint64_t i = 0; i < wm->zone_count; ++i) wm->zone_list[i].isolated = covered[i] == 0;
  wm->zone_marks_hold = 1;
}

}  // namespace

void wm_zone() {
  wm_zone_index_reserve();
  wm_zone_substract();
  // The zones there before the walk start at the top; the pieces appended by it where they were
  // cut.
  const uint64_t initial = wm->zone_count;
  for (uint64_t i = 0; i < initial; ++i) covered[i] = 0;
  if (wm->object_count == 0) {
    mark_isolated();
    return;
  }
  const bool by_edges = initial > 2 * wm->object_count;
  if (by_edges) take_object_edges();
  if (!(by_edges ? assign_all<next_under_by_edges>(initial)
                 : assign_all<next_under_each>(initial))) {
    assign_whole_screen();
    return;
  }
  mark_isolated();
  // The copy to the framebuffer de-overlaps the list again, and may not allocate.
  wm_zone_index_reserve();
}
