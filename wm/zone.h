// The zone list: the damaged rectangles of the current frame.
#pragma once

#include "state.h"

// Clips a rectangle to the screen and appends it as a zone; with_object keeps the source zone's object,
// otherwise the new zone is unassigned. Returns the new zone's index, or 0 when nothing was appended.
uint64_t wm_zone_insert(const wm_object_entry* source, bool with_object);
uint64_t wm_zone_insert(const wm_zone_entry* source, bool with_object);
// Appends a rectangle given by its edges, clipped, as an unassigned zone.
uint64_t wm_zone_insert_rect(int16_t x, int16_t y, int16_t z, int16_t width, int16_t height);
