// What the window manager's pages must add up to, read from its own state: the fixed allocations
// of start-up and the blocks of the live objects.
#pragma once

#include <stdint.h>

#include "wm/flags.h"
#include "wm/state.h"
#include "wm/zone_index.h"

namespace robust {

inline uint64_t pages_for(uint64_t bytes) {
  return (bytes + wm_page_size - 1) / wm_page_size;
}

// Pages the window manager keeps for ever: the state page, the object table, the stacking list,
// the panel list, the zone list and the back buffer, and the de-overlap's index once a long zone
// list has made it take one.
inline uint64_t fixed_pages() {
  const uint64_t screen_bytes =
      uint64_t{uint16_t(wm->canvas.width)} * uint16_t(wm->canvas.height) * 4;
  const uint64_t index = wm->zone_index != nullptr ? wm_zone_index_pages() : 0;
  return 4 + wm_zone_list_pages + pages_for(screen_bytes + wm_descriptor_header_size) + index;
}

// Pages of the descriptor blocks of the live objects.
inline uint64_t object_pages() {
  uint64_t pages = 0;
  for (uint64_t slot = 0; slot < wm_object_capacity; ++slot) {
    const wm_object_entry& entry = wm->object_table[slot];
    if (entry.descriptor != nullptr) pages += pages_for(entry.size);
  }
  return pages;
}

inline bool live_or_none(const wm_object_entry* object) {
  if (object == nullptr) return true;
  return object >= wm->object_table && object < wm->object_table + wm_object_capacity &&
         object->descriptor != nullptr;
}

// 0 when no object pointer of the state page names a free slot, else which one does.
inline const char* dangling_pointer() {
  if (!live_or_none(wm->object_active)) return "object_active names a free slot";
  if (!live_or_none(wm->object_drag)) return "object_drag names a free slot";
  if (!live_or_none(wm->object_shade)) return "object_shade names a free slot";
  if (!live_or_none(wm->object_resize)) return "object_resize names a free slot";
  if (wm->resize_active && wm->object_shade == nullptr) return "a resize without a shade";
  return nullptr;
}

// 0 when every object the window manager owns is one of its own (workbench, panel, cursor, menu,
// shade); a window left to it by a client that never got it would stay on the screen for ever.
inline const char* orphan_found() {
  for (uint64_t i = 0; i < wm->object_count; ++i) {
    const wm_object_entry* object = wm->object_list[i];
    if (object->pid != wm->pid) continue;
    if (object == wm->object_workbench || object == wm->object_panel ||
        object == wm->object_cursor || object == wm->object_shade || object == wm->object_menu) {
      continue;
    }
    // A shade whose resize has ended waits for the next release step.
    if (wm_flags_load(object->descriptor) == WM_OBJECT_FLAG_RELEASE) continue;
    return "a window that belongs to nobody";
  }
  return nullptr;
}

}  // namespace robust
