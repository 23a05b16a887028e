/*
 * Inserts clear the isolation marks before appending, since a new zone may overlap a marked one,
 * which the de-overlap would pass without a search.
 */
#include "zone_append.h"

void wm_zone_collapse() {
  // Overwrites record 0 instead of appending, so a full list can still collapse.
  wm->zone_list[0] = wm_zone_entry{0, 0, 0, wm->canvas.width, wm->canvas.height, 0, nullptr};
  wm->zone_count = 1;
}

// The flag is ignored here: the zone's object is null either way.
uint64_t wm_zone_insert(const wm_object_entry* source, bool) {
  wm->zone_marks_hold = 0;
  return wm_zone_append(source->x, source->y, source->z, source->width, source->height, nullptr);
}

uint64_t wm_zone_insert(const wm_zone_entry* source, bool with_object) {
  wm->zone_marks_hold = 0;
  return wm_zone_append(source->x, source->y, source->z, source->width, source->height,
                        with_object ? source->object : nullptr);
}

uint64_t wm_zone_insert_rect(int16_t x, int16_t y, int16_t z, int16_t width, int16_t height) {
  wm->zone_marks_hold = 0;
  return wm_zone_append(x, y, z, width, height, nullptr);
}
