#include "zone_append.h"

namespace {

// A piece lies inside the zone it is cut from, and so inside the screen: the clip of the
// clip-and-append would pass it unchanged.
inline void append_piece(int16_t x, int16_t y, int16_t z, int16_t width, int16_t height) {
  wm_zone_append_inside(wm_zone_entry{x, y, z, width, height, 0, nullptr});
}

}  // namespace

// Every cut works on the zone as the previous cuts left it, so the pieces tile the zone minus the
// rectangle exactly once: left and right pieces span the remaining height, top and bottom pieces
// only the width between them.
void wm_zone_split(wm_zone_entry* zone, int16_t x, int16_t y, int16_t width, int16_t height) {
  const int16_t z = zone->z;
  if (x > zone->x) {
    const int16_t piece = static_cast<int16_t>(x - zone->x);
    append_piece(zone->x, zone->y, z, piece, zone->height);
    zone->width = static_cast<int16_t>(zone->width - piece);
    zone->x = x;
  }
  if (y > zone->y) {
    const int16_t piece = static_cast<int16_t>(y - zone->y);
    append_piece(zone->x, zone->y, z, zone->width, piece);
    zone->height = static_cast<int16_t>(zone->height - piece);
    zone->y = y;
  }
  const int32_t right = int32_t{x} + width;
  if (int32_t{zone->x} + zone->width > right) {
    const int16_t piece = static_cast<int16_t>(zone->x + zone->width - right);
    append_piece(static_cast<int16_t>(right), zone->y, z, piece, zone->height);
    zone->width = static_cast<int16_t>(zone->width - piece);
  }
  const int32_t bottom = int32_t{y} + height;
  if (int32_t{zone->y} + zone->height > bottom) {
    const int16_t piece = static_cast<int16_t>(zone->y + zone->height - bottom);
    append_piece(zone->x, static_cast<int16_t>(bottom), z, zone->width, piece);
    zone->height = static_cast<int16_t>(zone->height - piece);
  }
}
