#include "zone_append.h"
#include "zone_cut.h"

// A piece lies inside the zone it is cut from, and so inside the screen: the clip of the
// clip-and-append would pass it unchanged.
void wm_zone_split(wm_zone_entry* zone, int16_t x, int16_t y, int16_t width, int16_t height) {
  wm_zone_cut(zone, x, y, width, height,
              [](const wm_zone_entry& piece) { wm_zone_append_inside(piece); });
}
