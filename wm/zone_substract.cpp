#include "zone.h"
#include "zone_index.h"
#include "zone_scan.h"

void wm_zone_substract_from(uint64_t i) {
  while (i < wm->zone_count) {
    const uint64_t j = wm_zone_first_overlap(wm->zone_list[i], i);
    if (j == wm->zone_count) {
      ++i;
      continue;
    }
    // The pieces are appended before the examined record goes: without room for them the list
    // becomes one zone over the screen, which has no overlaps and keeps all the damage.
    if (!wm_zone_room(wm_zone_split_pieces)) {
      wm_zone_collapse();
      return;
    }
    wm_zone_entry* examined = &wm->zone_list[i];
    wm_zone_split(examined, wm->zone_list[j]);
    wm->zone_list[i] = wm->zone_list[wm->zone_count - 1];
    --wm->zone_count;
  }
}

// A long list is de-overlapped through the index, which hands the rest to the plain search when it
// runs out of room; a short one, or one without an index, by the plain search alone.
void wm_zone_substract() {
  const uint64_t from = wm->zone_count >= wm_zone_index_threshold ? wm_zone_index_substract() : 0;
  wm_zone_substract_from(from);
}
