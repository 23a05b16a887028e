// A spatial index over the zone list for the de-overlap: the screen cut into a grid of cells, each
// cell holding the zones that reach into it, so that the first zone overlapping a rectangle is
// found among the few zones near it instead of the whole list. Without it the de-overlap compares
// every examined zone with every other, which grows with the square of the list.
#pragma once

#include "state.h"

// Below this many zones the plain search over the list is cheaper than building the index.
inline constexpr uint64_t wm_zone_index_threshold = 640;

// Takes the index's memory (a page block kept for the life of the window manager) when the list is
// long enough to want it and none is held yet. Composition calls it outside the copy to the
// framebuffer, which allocates nothing.
void wm_zone_index_reserve();

// How many pages that block takes.
uint64_t wm_zone_index_pages();

// The de-overlap of wm_zone_substract, zone for zone and in the same order, with each first
// overlap found through the index. Returns the position from which the plain de-overlap must go on:
// zone_count when it is done, an earlier position when the index ran out of room or its zones
// crowd a cell, 0 when no index is held or the list crowds a cell from the start.
uint64_t wm_zone_index_substract();

// The plain de-overlap from position i on, every record before i already free of overlaps.
void wm_zone_substract_from(uint64_t i);
