// Which descriptors already hold the pointer fields of an object the pointer is not over.
//
// Those fields have one writer, this window manager, and outside the one object under the pointer
// they read -1, -1 and 0 frame after frame. The release step reads every descriptor's first line
// for its flag word anyway; it notes there, one bit per object-table slot, the descriptors whose
// pointer fields are at rest, and the pointer pass of the same frame rewrites only the others, so
// that it does not fetch every header again (page-aligned headers all share one set of the first
// level cache, and each walk over them misses on every one). An owner that writes these fields all
// the same has them put right in the frame after its write; one that writes between the release
// step and the pointer pass of a frame, in the next frame, as one that writes just after the pass.
#pragma once

#include <stdint.h>

#include "state.h"

inline uint64_t wm_slot_bit(const wm_object_entry* object) {
  return uint64_t{1} << static_cast<uint64_t>(object - wm->object_table);
}

inline bool wm_pointer_fields_at_rest(const wm_descriptor* descriptor) {
  return __atomic_load_n(&descriptor->mouse_x, __ATOMIC_RELAXED) == -1 &&
         __atomic_load_n(&descriptor->mouse_y, __ATOMIC_RELAXED) == -1 &&
         __atomic_load_n(&descriptor->mouse_z, __ATOMIC_RELAXED) == 0;
}
