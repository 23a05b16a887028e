#include "release.h"

#include "flags.h"
#include "object.h"
#include "panel.h"
#include "pointer_rest.h"
#include "zone.h"

namespace {

bool must_go(const wm_object_entry* object) {
  // The process test is made for every object, the window manager's own included.
  const bool owner_lives = std_pid_exist(object->pid) != 0;
  return !owner_lives || wm_flags_test(object->descriptor, WM_OBJECT_FLAG_RELEASE);
}

// The flag word just read brought the header's first line in, pointer fields and all.
void note_pointer_rest(const wm_object_entry* object, uint64_t* rest) {
  if (wm_pointer_fields_at_rest(object->descriptor)) *rest |= wm_slot_bit(object);
}

// The object's slot may be taken by the next creation, possibly in this very turn, so nothing in
// the state page may keep naming it.
void forget(const wm_object_entry* object) {
  if (wm->object_drag == object) {
    wm->object_drag = nullptr;
    wm->drag_header = 0;
  }
  if (wm->object_shade == object) {
    wm->object_shade = nullptr;
    wm->resize_active = 0;
  }
  if (wm->object_resize == object) {
    wm->object_resize = nullptr;
    // A resize of a window that is gone has nobody to offer its geometry to: the shade goes the way
    // it goes at the end of every resize.
    if (wm->resize_active && wm->object_shade != nullptr) {
      wm_flags_store(wm->object_shade->descriptor, WM_OBJECT_FLAG_RELEASE);
      wm->object_shade = nullptr;
      wm->resize_active = 0;
    }
  }
}

void release(wm_object_entry* object) {
  wm_zone_insert(object, false);
  wm_panel_remove(object);
  wm_object_destroy(object);
  wm_flags_set(wm->object_cursor->descriptor, WM_OBJECT_FLAG_FLUSH);
  // Before the focus moves, so that a shade that is about to go does not take it.
  forget(object);
  wm_object_activate();
  // With no visible object left to take the focus, the focus names nothing rather than a free slot.
  if (wm->object_active == object)
    wm_shared_store(&wm->object_active, static_cast<wm_object_entry*>(nullptr));
  wm->panel_refresh = 1;
}

}  // namespace

void wm_release() {
  // The entry that moves into a freed place is examined next, so adjacent objects of one ended
  // client all go in the same call.
  uint64_t index = 0;
  uint64_t rest = 0;
  while (index < wm->object_count) {
    wm_object_entry* object = wm->object_list[index];
    if (must_go(object)) {
      release(object);
    } else {
      note_pointer_rest(object, &rest);
      ++index;
    }
  }
  // Only objects that stay are noted: a slot freed here, or taken by a creation before the pointer
  // pass, has its bit clear, and its new descriptor is written in full.
  wm->pointer_rest = rest;
}
