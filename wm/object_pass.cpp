#include "object_pass.h"

#include "flags.h"
#include "object.h"
#include "zone.h"

namespace {

// Makes the object invisible and hands the focus on. Only the main thread writes object_active, so
// it still holds the pass's active object when no visible object is left in the normal section.
void hide(wm_object_entry* object) {
  wm_flags_clear(object->descriptor, WM_OBJECT_FLAG_HIDE | WM_OBJECT_FLAG_VISIBLE);
  wm_object_activate();
  wm->panel_refresh = 1;
}

void offer_maximum(wm_descriptor* descriptor) {
  descriptor->new_x = 0;
  descriptor->new_y = 0;
  descriptor->new_width = static_cast<uint16_t>(wm->object_workbench->width);
  descriptor->new_height =
      static_cast<uint16_t>(wm->object_workbench->height - wm->object_panel->height);
  // The offer is complete before the owner can see the bit that announces it.
  wm_flags_update(descriptor, WM_OBJECT_FLAG_MAXIMIZE, WM_OBJECT_FLAG_PROPERTIES);
}

constexpr uint16_t requests =
    WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_HIDE | WM_OBJECT_FLAG_MAXIMIZE | WM_OBJECT_FLAG_NAME;

}  // namespace

// The owner may set bits in its flag word at any moment, and the menu thread writes the menu's;
// every change here is an atomic bit operation, and a request bit is cleared only after it has been
// served, so that a request made meanwhile is served now or in the next frame, never lost.
//
// In most frames most objects ask for nothing: one read of the word tells, and the word is written
// only where a bit must change. A bit set after that read was set after the pass reached the
// object, and the next frame's pass serves it, as it would serve one set just after a write-back.
void wm_object() {
  const uint64_t count = wm->object_count;
  wm_object_entry* active = wm->object_active;
  for (uint64_t i = 0; i < count; ++i) {
    wm_object_entry* object = wm->object_list[i];
    wm_descriptor* descriptor = object->descriptor;
    const uint16_t seen = wm_flags_load(descriptor);
    if (object != active && (seen & WM_OBJECT_FLAG_ACTIVE) != 0) {
      wm_flags_clear(descriptor, WM_OBJECT_FLAG_ACTIVE);
    }
    if ((seen & requests) == 0) continue;

    if (wm_flags_test(descriptor, WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_HIDE)) {
      wm_zone_insert(object, false);
      if (wm_flags_test(descriptor, WM_OBJECT_FLAG_HIDE)) {
        hide(object);
        active = wm->object_active;
      }
      wm_flags_clear(descriptor, WM_OBJECT_FLAG_FLUSH);
    }
    if (wm_flags_test(descriptor, WM_OBJECT_FLAG_MAXIMIZE)) offer_maximum(descriptor);
    if (wm_flags_take(descriptor, WM_OBJECT_FLAG_NAME)) wm->panel_refresh = 1;
  }
}
