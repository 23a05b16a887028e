// The clip-and-append at the bottom of every zone operation, inline so that a split's four pieces
// and the de-overlap's cuts do not each pay a call.
#pragma once

#include "zone.h"

// Clips [start, start + length) to [0, bound); false when nothing of it is left that may be kept. A
// span that ends exactly at 0 is kept, with length 0. A negative length covers nothing and would
// give a zone that composition cannot take.
inline bool wm_zone_clip(int32_t start, int32_t length, int32_t bound, int16_t& clipped_start,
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

// Appends a zone that lies inside the screen; the new zone's index, or 0 when nothing was
// appended. A full list is never written past: the whole screen becomes one unassigned zone, which
// holds the new zone too.
inline uint64_t wm_zone_append_inside(const wm_zone_entry& zone) {
  const uint64_t count = wm->zone_count;
  if (count >= wm_zone_capacity) {
    wm_zone_collapse();
    return 0;
  }
  wm->zone_list[count] = zone;
  wm->zone_count = count + 1;
  return count;
}

// Clips the rectangle to the screen and appends it, as wm_zone_append_inside does.
inline uint64_t wm_zone_append(int16_t x, int16_t y, int16_t z, int16_t width, int16_t height,
                               wm_object_entry* object) {
  wm_zone_entry zone{};
  if (!wm_zone_clip(x, width, wm->canvas.width, zone.x, zone.width)) return 0;
  if (!wm_zone_clip(y, height, wm->canvas.height, zone.y, zone.height)) return 0;
  zone.z = z;
  zone.object = object;
  return wm_zone_append_inside(zone);
}
