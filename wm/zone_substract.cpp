#include "zone.h"
#include "zone_cut.h"
#include "zone_index.h"
#include "zone_scan.h"

namespace {

// With this few zones left to search, searching each of them through the whole list costs less
// than building the index over all of it.
constexpr uint64_t unmarked_search_limit = 128;

bool marked(const wm_zone_entry& zone) {
  return wm->zone_marks_hold && zone.isolated;
}

uint64_t unmarked_count() {
  uint64_t count = 0;
  for (uint64_t i = 0; i < wm->zone_count; ++i) count += !wm->zone_list[i].isolated;
  return count;
}

// The edges of the records a de-overlap searches, while they fit. They pay for their keeping when
// every zone is searched; with fewer records than this left, as a cursor move leaves, or with the
// marks holding, which pass most zones without a search, the search reads the records themselves.
wm_zone_edges kept;
constexpr uint64_t edges_from = 16;

}  // namespace

// A zone the loop has passed overlaps nothing, and nothing the loop appends comes to overlap it:
// every piece lies inside a zone that had an overlap. So the first overlap of the examined zone
// lies after it, and a zone marked isolated, which overlaps nothing, is passed without a search.
void wm_zone_substract_from(uint64_t i) {
  // Only the records from i on are ever searched again.
  bool keeping = !wm->zone_marks_hold && wm->zone_count >= i + edges_from &&
                 wm->zone_count <= wm_zone_edges_capacity;
  if (keeping) {
    for (uint64_t k = i; k < wm->zone_count; ++k) {
      kept.keep(k, wm->zone_list[k]);
      kept.bound[k] = 0;
    }
  }
  while (i < wm->zone_count) {
    if (marked(wm->zone_list[i])) {
      ++i;
      continue;
    }
    // A piece in the examined place overlaps nothing up to its bound: the records there have not
    // moved since it was cut, since only the examined place takes a record.
    const uint64_t j = keeping ? wm_zone_first_overlap_after_in(
                                     kept, wm->zone_list[i], kept.bound[i] > i ? kept.bound[i] : i)
                               : wm_zone_first_overlap_after(wm->zone_list[i], i);
    if (j == wm->zone_count) {
      ++i;
      continue;
    }
    // The pieces are appended before the examined record goes: without room for them the list
    // becomes one zone over the screen, which has no overlaps and keeps all the damage.
    if (!wm_zone_room(wm_zone_split_pieces)) {
      wm_zone_collapse();
      return;
    }
    // A piece overlaps nothing up to j; the record that was last keeps its bound.
    const wm_zone_entry& against = wm->zone_list[j];
    const uint64_t last = wm->zone_count - 1;
    wm_zone_split_out(i, against.x, against.y, against.width, against.height,
                      [&](uint64_t place, const wm_zone_entry& record, bool piece) {
                        if (!keeping || place >= wm_zone_edges_capacity) return;
                        kept.bound[place] = piece ? uint16_t(j) : kept.bound[last];
                        kept.keep(place, record);
                      });
    if (keeping && wm->zone_count > wm_zone_edges_capacity) keeping = false;
  }
}

// A long list is de-overlapped through the index, which hands the rest to the plain search when it
// runs out of room; a short one, or one without an index, by the plain search alone, and so is a
// long one of which assignment left only a few zones unmarked.
void wm_zone_substract() {
  const bool long_list = wm->zone_count >= wm_zone_index_threshold;
  const bool few_unmarked =
      long_list && wm->zone_marks_hold && unmarked_count() <= unmarked_search_limit;
  const uint64_t from = long_list && !few_unmarked ? wm_zone_index_substract() : 0;
  wm_zone_substract_from(from);
}
