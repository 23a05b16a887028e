// The zone list: the damaged rectangles of the current frame, and the operations that cut them.
#pragma once

#include "state.h"

// Clips a rectangle to the screen and appends it as a zone; with_object keeps the source zone's
// object, otherwise the new zone is unassigned. Returns the new zone's index, or 0 when nothing was
// appended. A full list becomes one unassigned zone over the whole screen, so that no damage is
// lost; the steps of composition, which hold references into the list, make room before they append
// (wm_zone_room).
uint64_t wm_zone_insert(const wm_object_entry* source, bool with_object);
uint64_t wm_zone_insert(const wm_zone_entry* source, bool with_object);
// Appends a rectangle given by its edges, clipped, as an unassigned zone.
uint64_t wm_zone_insert_rect(int16_t x, int16_t y, int16_t z, int16_t width, int16_t height);

// Whether count more records fit in the list.
inline bool wm_zone_room(uint64_t count) {
  return wm->zone_count + count <= wm_zone_capacity;
}
// Replaces the whole list with one unassigned zone over the screen.
void wm_zone_collapse();

// Whether two rectangles (object or zone records) share a pixel; touching edges do not count.
template <typename A, typename B>
inline bool wm_zone_overlap(const A& a, const B& b) {
  return int32_t{a.x} + a.width > b.x && int32_t{a.y} + a.height > b.y &&
         int32_t{b.x} + b.width > a.x && int32_t{b.y} + b.height > a.y;
}

// The most pieces one split appends.
inline constexpr uint64_t wm_zone_split_pieces = 4;

// Cuts zone against a rectangle that overlaps it: the parts of zone outside the rectangle are
// appended as unassigned zones (left, top, right, bottom), and zone becomes the intersection. The
// caller makes room for wm_zone_split_pieces records first.
void wm_zone_split(wm_zone_entry* zone, int16_t x, int16_t y, int16_t width, int16_t height);
template <typename R>
inline void wm_zone_split(wm_zone_entry* zone, const R& rectangle) {
  wm_zone_split(zone, rectangle.x, rectangle.y, rectangle.width, rectangle.height);
}

// Removes every overlap between zones, keeping their union; a cut zone leaves unassigned pieces.
void wm_zone_substract();
// Cuts the zones along the visible objects and assigns each to the objects that must be composed
// there.
void wm_zone();
