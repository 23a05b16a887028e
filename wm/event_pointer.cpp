// Pointer sampling, the wheel message and the cursor move.
#include "event.h"
#include "flags.h"
#include "object.h"
#include "pointer_rest.h"
#include "zone.h"

namespace {

// Owners read their pointer fields at any moment (the menu's toolkit from another thread of ours),
// so each field is written in one store. In almost every pass a field already holds its value:
// every object but the one under the pointer reads -1, -1 and 0 pass after pass. Storing only a
// value that differs leaves every field as a store would, without taking the header's cache line
// from the client that is reading it on another core, frame after frame.
void rewrite(int16_t* field, int16_t value) {
  if (__atomic_load_n(field, __ATOMIC_RELAXED) != value)
    __atomic_store_n(field, value, __ATOMIC_RELAXED);
}

}  // namespace

void wm_event_pointer(wm_pointer* pointer) {
  wm_mouse_state mouse{};
  std_mouse(&mouse);
  pointer->x = mouse.x;
  pointer->y = mouse.y;
  pointer->buttons = mouse.buttons;
  pointer->wheel = mouse.wheel;

  // The walk is bounded by the stacking list: a pointer that no visible object contains is over
  // nothing, and the later steps then send nothing and serve no click.
  pointer->under = wm_object_find(mouse.x, mouse.y, false);

  wm_object_entry* cursor = wm->object_cursor;
  pointer->previous_x = cursor->x;
  pointer->previous_y = cursor->y;
  pointer->previous_wheel = cursor->z;
  cursor->z = pointer->wheel;

  // Bits noted by this frame's release step; a pass without one before it rewrites every object.
  const uint64_t rest = wm->pointer_rest;
  wm->pointer_rest = 0;
  for (uint64_t i = 0; i < wm->object_count; ++i) {
    wm_object_entry* object = wm->object_list[i];
    const bool under = object == pointer->under;
    if (!under && (rest & wm_slot_bit(object)) != 0) continue;
    wm_descriptor* descriptor = object->descriptor;
    rewrite(&descriptor->mouse_x, static_cast<int16_t>(under ? mouse.x - object->x : -1));
    rewrite(&descriptor->mouse_y, static_cast<int16_t>(under ? mouse.y - object->y : -1));
    rewrite(&descriptor->mouse_z,
            static_cast<int16_t>(under ? pointer->wheel - pointer->previous_wheel : 0));
  }
}

void wm_event_send_mouse(wm_message* buffer, uint64_t pid, uint8_t button, int8_t wheel) {
  buffer->mouse.type = WM_MESSAGE_TYPE_MOUSE;
  buffer->mouse.button = button;
  buffer->mouse.wheel = wheel;
  std_ipc_send(pid, buffer);
}

void wm_event_send_button(wm_message* buffer, const wm_object_entry* to, uint8_t button) {
  if (wm_owned_by_self(to)) return;
  wm_event_send_mouse(buffer, to->pid, button, 0);
}

void wm_event_wheel(wm_message* buffer, const wm_pointer& pointer) {
  if (pointer.wheel == pointer.previous_wheel || pointer.under == nullptr) return;
  // The counter wraps; the low byte of the difference is the movement.
  const auto movement =
      static_cast<int8_t>(static_cast<uint8_t>(pointer.wheel - pointer.previous_wheel));
  wm_event_send_mouse(buffer, pointer.under->pid, WM_MOUSE_NONE, movement);
}

bool wm_event_cursor(const wm_pointer& pointer) {
  wm_object_entry* cursor = wm->object_cursor;
  if (static_cast<int16_t>(pointer.x) == pointer.previous_x &&
      static_cast<int16_t>(pointer.y) == pointer.previous_y) {
    return false;
  }
  wm_zone_insert(cursor, false);
  cursor->x = static_cast<int16_t>(pointer.x);
  cursor->y = static_cast<int16_t>(pointer.y);
  wm_flags_set(cursor->descriptor, WM_OBJECT_FLAG_FLUSH);
  return true;
}
