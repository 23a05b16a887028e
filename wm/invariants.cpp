/*
 * Reads the shared state without changing it and returns a text for the first broken rule, or
 * null. The object checks run before the panel and zone checks, and each group tests its count
 * against the capacity before walking a list by it. The overlap test stands apart from the
 * combined check and has to be called separately. No lock is taken here.
 */
#include "invariants.h"

#include "object.h"
#include "zone.h"

namespace {

// Counts instead of searching, so that a missing entry (0) and a duplicate (2 or more) both differ
// from 1.
uint64_t times_listed(const wm_object_entry* entry) {
  uint64_t times = 0;
  for (uint64_t i = 0; i < wm->object_count; ++i) times += wm->object_list[i] == entry;
  return times;
}

bool in_table(const wm_object_entry* entry) {
  // The range test comes first, so the descriptor is read only through a pointer into the table. A
  // null descriptor marks a free slot.
  return entry >= wm->object_table && entry < wm->object_table + wm_object_capacity &&
         entry->descriptor != nullptr;
}

const char* objects_broken() {
  if (wm->object_count > wm_object_capacity) return "object_count beyond the object table";
  if (wm->object_top_count > wm->object_count) return "object_top_count beyond object_count";
  for (uint64_t slot = 0; slot < wm_object_capacity; ++slot) {
    const wm_object_entry* entry = &wm->object_table[slot];
    if (entry->descriptor != nullptr && times_listed(entry) != 1) {
      return "a live object is not listed exactly once in the stacking list";
    }
  }
  // The loop above finds live objects missing from the list; this one finds list entries that are
  // no live object.
  for (uint64_t i = 0; i < wm->object_count; ++i) {
    if (!in_table(wm->object_list[i])) return "the stacking list holds a dead or foreign entry";
  }
  // A null pointer skips the check, so a state without a cursor still passes.
  if (wm->object_cursor != nullptr &&
      (wm->object_count == 0 || wm->object_list[0] != wm->object_cursor)) {
    return "the cursor is not at index 0";
  }
  if (wm->object_shade != nullptr && wm->object_active == wm->object_shade) {
    return "the resize shade has the focus";
  }
  if (wm->object_workbench != nullptr &&
      (wm->object_count == 0 || wm->object_list[wm->object_count - 1] != wm->object_workbench)) {
    return "the workbench is not the last entry";
  }
  return nullptr;
}

const char* panel_broken() {
  if (wm->panel_count > wm_panel_capacity) return "panel_count beyond the panel list";
  for (uint64_t i = 0; i < wm->panel_count; ++i) {
    // An index equal to object_count means the entry was not found.
    if (wm_object_list_index(wm->panel_list[i]) == wm->object_count) {
      return "a panel entry is not in the stacking list";
    }
  }
  return nullptr;
}

const char* zones_broken() {
  if (wm->zone_count > wm_zone_capacity) return "zone_count beyond the zone list";
  const int32_t width = wm->canvas.width;
  const int32_t height = wm->canvas.height;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& zone = wm->zone_list[i];
    // The right and bottom edges are exclusive: on a screen 1024 wide, x 1000 with width 24 passes
    // and width 25 fails. Empty zones pass too.
    if (zone.x < 0 || zone.y < 0 || zone.width < 0 || zone.height < 0 ||
        int32_t{zone.x} + zone.width > width || int32_t{zone.y} + zone.height > height) {
      return "a zone lies outside the screen";
    }
  }
  return nullptr;
}

}  // namespace

const char* wm_invariant_broken() {
  if (const char* broken = objects_broken()) return broken;
  if (const char* broken = panel_broken()) return broken;
  return zones_broken();
}

const char* wm_zone_overlap_found() {
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    for (uint64_t j = i + 1; j < wm->zone_count; ++j) {
      if (wm_zone_overlap(wm->zone_list[i], wm->zone_list[j])) return "two zones overlap";
    }
  }
  return nullptr;
}
