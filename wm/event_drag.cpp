// Dragging: the pressed object follows the pointer by its header, or from anywhere with the super
// key.
#include "event.h"
#include "flags.h"
#include "zone.h"

void wm_event_drag(int16_t dx, int16_t dy) {
  if (!wm->mouse_left || !(wm->key_super || wm->drag_header)) return;
  // A window released while it was held is dropped from the gesture.
  wm_object_entry* object = wm->object_drag;
  if (!wm_event_live(object) || wm_flags_test(object->descriptor, WM_OBJECT_FLAG_FIXED)) return;
  wm_object_move(dx, dy);
  object->descriptor->x = object->x;
  object->descriptor->y = object->y;
}

void wm_object_move(int16_t dx, int16_t dy) {
  wm_object_entry* object = wm->object_drag;
  const int16_t width = object->width;
  const int16_t height = object->height;

  // The strips of the old rectangle that the new one no longer covers; the per-frame pass redraws
  // the new rectangle from the FLUSH below.
  if (dx != 0) {
    const int16_t old_x = object->x;
    object->x = static_cast<int16_t>(old_x + dx);
    const auto strip_x = dx > 0 ? old_x : static_cast<int16_t>(object->x + width);
    const auto strip_width = static_cast<int16_t>(dx > 0 ? dx : -dx);
    wm_zone_insert_rect(strip_x, object->y, object->z, strip_width, height);
  }
  if (dy != 0) {
    const int16_t old_y = object->y;
    object->y = static_cast<int16_t>(old_y + dy);
    const auto strip_y = dy > 0 ? old_y : static_cast<int16_t>(object->y + height);
    const auto strip_height = static_cast<int16_t>(dy > 0 ? dy : -dy);
    wm_zone_insert_rect(object->x, strip_y, object->z, width, strip_height);
  }
  wm_flags_set(object->descriptor, WM_OBJECT_FLAG_FLUSH);
}
