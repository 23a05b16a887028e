// The search at the heart of the de-overlap: the first zone of the list that overlaps a rectangle.
// Every examined zone is compared with the whole list, so this one loop decides the cost of the
// zone work; it compares eight or sixteen records at a time.
#pragma once

#include "state.h"

// The index of the first record of the zone list, other than skip, that overlaps the rectangle
// (the overlap test of wm_zone_overlap); zone_count when there is none.
uint64_t wm_zone_first_overlap(const wm_zone_entry& rectangle, uint64_t skip);

// The index of the first record after position i that overlaps the rectangle; zone_count when there
// is none. The de-overlap searches only there: every record before the examined one was passed
// without an overlap, and nothing appended since can overlap it.
uint64_t wm_zone_first_overlap_after(const wm_zone_entry& rectangle, uint64_t i);

// The index of the first record from position from on, other than skip, that overlaps the
// rectangle; zone_count when there is none. A search that knows no record before from overlaps the
// rectangle starts there.
uint64_t wm_zone_first_overlap_from(const wm_zone_entry& rectangle, uint64_t skip, uint64_t from);

// The edges of the zone list's records from a de-overlap's examined zone on, one array an edge, at
// the records' own positions, kept beside the list so that the searches read four vectors for
// sixteen records instead of transposing them. Room for two blocks of sixteen past the last record.
inline constexpr uint64_t wm_zone_edges_capacity = 4096;
struct wm_zone_edges {
  alignas(32) int16_t left[wm_zone_edges_capacity + 32];
  alignas(32) int16_t top[wm_zone_edges_capacity + 32];
  alignas(32) int16_t right[wm_zone_edges_capacity + 32];
  alignas(32) int16_t bottom[wm_zone_edges_capacity + 32];
  // Where each record's search may start: for a piece, the position of the zone that the zone it
  // was cut from was cut against, since no record up to there overlaps it; 0 for the others.
  uint16_t bound[wm_zone_edges_capacity + 1];

  void keep(uint64_t i, const wm_zone_entry& zone) {
    left[i] = zone.x;
    top[i] = zone.y;
    right[i] = static_cast<int16_t>(zone.x + zone.width);
    bottom[i] = static_cast<int16_t>(zone.y + zone.height);
  }
};

// wm_zone_first_overlap_after, on the edges kept of the list's records, which must all be kept
// (zone_count at most wm_zone_edges_capacity).
uint64_t wm_zone_first_overlap_after_in(const wm_zone_edges& edges, const wm_zone_entry& rectangle,
                                        uint64_t i);

// The same as wm_zone_first_overlap, one record at a time: the reference the fast search is tested
// against.
uint64_t wm_zone_first_overlap_scalar(const wm_zone_entry& rectangle, uint64_t skip);
