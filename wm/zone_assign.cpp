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

// Walks zone i down the stacking list from index start. False when the list has no room left.
bool assign(uint64_t i, uint64_t start) {
  wm_zone_entry* zone = &wm->zone_list[i];
  for (uint64_t k = start; k < wm->object_count; ++k) {
    wm_object_entry* object = wm->object_list[k];
    // The geometry lies in the object table, the flags each in the object's own page: testing
    // the overlap first spares a cold read for every object the zone does not meet, and skips
    // the same objects.
    if (!wm_zone_overlap(*zone, *object)) continue;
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
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    if (wm->zone_list[i].object != nullptr) continue;
    if (!assign(i, i < initial ? 0 : walk_start[i])) {
      assign_whole_screen();
      return;
    }
  }
  mark_isolated();
  // The copy to the framebuffer de-overlaps the list again, and may not allocate.
  wm_zone_index_reserve();
}
