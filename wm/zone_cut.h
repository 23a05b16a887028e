// The cut of a zone against a rectangle, shared by the split, which appends the pieces, and the
// de-overlap, which writes each piece straight to its final place.
#pragma once

#include "zone.h"

// Every cut works on the zone as the previous cuts left it, so the pieces tile the zone minus the
// rectangle exactly once: left and right pieces span the remaining height, top and bottom pieces
// only the width between them. Each piece goes to emit, in that order.
template <typename Emit>
__attribute__((always_inline)) inline void wm_zone_cut(wm_zone_entry* zone, int16_t x, int16_t y,
                                                       int16_t width, int16_t height, Emit emit) {
  const int16_t z = zone->z;
  if (x > zone->x) {
    const int16_t piece = static_cast<int16_t>(x - zone->x);
    emit(wm_zone_entry{zone->x, zone->y, z, piece, zone->height, 0, nullptr});
    zone->width = static_cast<int16_t>(zone->width - piece);
    zone->x = x;
  }
  if (y > zone->y) {
    const int16_t piece = static_cast<int16_t>(y - zone->y);
    emit(wm_zone_entry{zone->x, zone->y, z, zone->width, piece, 0, nullptr});
    zone->height = static_cast<int16_t>(zone->height - piece);
    zone->y = y;
  }
  const int32_t right = int32_t{x} + width;
  if (int32_t{zone->x} + zone->width > right) {
    const int16_t piece = static_cast<int16_t>(zone->x + zone->width - right);
    emit(wm_zone_entry{static_cast<int16_t>(right), zone->y, z, piece, zone->height, 0, nullptr});
    zone->width = static_cast<int16_t>(zone->width - piece);
  }
  const int32_t bottom = int32_t{y} + height;
  if (int32_t{zone->y} + zone->height > bottom) {
    const int16_t piece = static_cast<int16_t>(zone->y + zone->height - bottom);
    emit(wm_zone_entry{zone->x, static_cast<int16_t>(bottom), z, zone->width, piece, 0, nullptr});
    zone->height = static_cast<int16_t>(zone->height - piece);
  }
}

// The de-overlap's cut of the zone at place i against a rectangle that overlaps it, the zone not
// kept: the list ends as wm_zone_split, then moving the last record to place i and dropping the
// last, would leave it. The first pieces are appended and the last one comes to place i; without
// pieces, the list's last zone does. placed (place, record, piece) is told of every record so
// written, and whether it is a piece. The caller makes room for wm_zone_split_pieces records first.
//
// Each piece is written once, to its final place, and handed on from registers: appended and then
// moved, the last one would be read back from stores of other sizes, which the processor cannot
// pass on to the load.
template <typename Placed>
__attribute__((always_inline)) inline void wm_zone_split_out(uint64_t i, int16_t x, int16_t y,
                                                             int16_t width, int16_t height,
                                                             Placed placed) {
  wm_zone_entry* list = wm->zone_list;
  wm_zone_entry zone = list[i];
  const uint64_t end = wm->zone_count;
  const uint64_t count = (x > zone.x) + (y > zone.y) +
                         (int32_t{zone.x} + zone.width > int32_t{x} + width) +
                         (int32_t{zone.y} + zone.height > int32_t{y} + height);
  if (count == 0) {
    list[i] = list[end - 1];
    wm->zone_count = end - 1;
    placed(i, list[i], false);
    return;
  }
  uint64_t next = end;
  uint64_t emitted = 0;
  wm_zone_cut(&zone, x, y, width, height, [&](const wm_zone_entry& piece) {
    const uint64_t place = ++emitted == count ? i : next++;
    list[place] = piece;
    placed(place, piece, true);
  });
  wm->zone_count = end + count - 1;
}
