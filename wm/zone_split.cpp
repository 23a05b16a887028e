#include "zone_append.h"

// Every cut works on the zone as the previous cuts left it, so the pieces tile the zone minus the
// rectangle exactly once: left and right pieces span the remaining height, top and bottom pieces
// only the width between them.
void wm_zone_split(wm_zone_entry* zone, int16_t x, int16_t y, int16_t width, int16_t height) {
  const int16_t z = zone->z;
  if (x > zone->x) {
    const int16_t piece = static_cast<int16_t>(x - zone->x);
    wm_zone_append(zone->x, zone->y, z, piece, zone->height, nullptr);
    zone->width = static_cast<int16_t>(zone->width - piece);
    zone->x = x;
  }
  if (y > zone->y) {
    const int16_t piece = static_cast<int16_t>(y - zone->y);
    wm_zone_append(zone->x, zone->y, z, zone->width, piece, nullptr);
    zone->height = static_cast<int16_t>(zone->height - piece);
    zone->y = y;
  }
  const int32_t right = int32_t{x} + width;
  if (int32_t{zone->x} + zone->width > right) {
    const int16_t piece = static_cast<int16_t>(zone->x + zone->width - right);
    wm_zone_append(static_cast<int16_t>(right), zone->y, z, piece, zone->height, nullptr);
    zone->width = static_cast<int16_t>(zone->width - piece);
  }
  const int32_t bottom = int32_t{y} + height;
  if (int32_t{zone->y} + zone->height > bottom) {
    const int16_t piece = static_cast<int16_t>(zone->y + zone->height - bottom);
    wm_zone_append(zone->x, static_cast<int16_t>(bottom), z, zone->width, piece, nullptr);
    zone->height = static_cast<int16_t>(zone->height - piece);
  }
}
