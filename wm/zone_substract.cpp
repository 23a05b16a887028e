#include "zone.h"
#include "zone_scan.h"

void wm_zone_substract() {
  uint64_t i = 0;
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
