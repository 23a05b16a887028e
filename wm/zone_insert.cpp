#include "zone.h"

namespace {

// Clips [start, start + length) to [0, bound); false when nothing of it is left that may be kept. A
// span that ends exactly at 0 is kept, with length 0. A negative length covers nothing and would
// give a zone that composition cannot take.
bool clip(int32_t start, int32_t length, int32_t bound, int16_t& clipped_start,
          int16_t& clipped_length) {
  if (length < 0 || start >= bound || start + length < 0) return false;
  if (start < 0) {
    clipped_start = 0;
    clipped_length = static_cast<int16_t>(start + length < bound ? start + length : bound);
  } else {
    clipped_start = static_cast<int16_t>(start);
    clipped_length = static_cast<int16_t>(start + length > bound ? bound - start : length);
  }
  return true;
}

uint64_t append(int16_t x, int16_t y, int16_t z, int16_t width, int16_t height,
                wm_object_entry* object) {
  wm_zone_entry zone{};
  if (!clip(x, width, wm->canvas.width, zone.x, zone.width)) return 0;
  if (!clip(y, height, wm->canvas.height, zone.y, zone.height)) return 0;
  zone.z = z;
  zone.object = object;
  // A full list is never written past: the whole screen becomes one unassigned zone, which holds
  // the new rectangle too.
  if (!wm_zone_room(1)) {
    wm_zone_collapse();
    return 0;
  }
  wm->zone_list[wm->zone_count] = zone;
  return wm->zone_count++;
}

}  // namespace

void wm_zone_collapse() {
  wm->zone_list[0] = wm_zone_entry{0, 0, 0, wm->canvas.width, wm->canvas.height, nullptr};
  wm->zone_count = 1;
}

uint64_t wm_zone_insert(const wm_object_entry* source, bool) {
  return append(source->x, source->y, source->z, source->width, source->height, nullptr);
}

uint64_t wm_zone_insert(const wm_zone_entry* source, bool with_object) {
  return append(source->x, source->y, source->z, source->width, source->height,
                with_object ? source->object : nullptr);
}

uint64_t wm_zone_insert_rect(int16_t x, int16_t y, int16_t z, int16_t width, int16_t height) {
  return append(x, y, z, width, height, nullptr);
}
