// The left and right buttons: presses are the first pass in which a button is seen held.
#include "event.h"
#include "flags.h"
#include "object.h"
#include "panel.h"

namespace {

constexpr uint8_t left_button = 0x01;
constexpr uint8_t right_button = 0x02;
constexpr uint16_t shown_and_active =
    WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_ACTIVE;

// Showing cancels a hide still waiting for the object pass (the menu thread's, or the owner's):
// served after the show, it would take the object off the screen again at once.
void show(wm_descriptor* descriptor) {
  wm_flags_update(descriptor, WM_OBJECT_FLAG_HIDE, shown_and_active);
}

bool in_header(const wm_descriptor* descriptor) {
  const auto mouse_x = static_cast<uint16_t>(descriptor->mouse_x);
  const auto mouse_y = static_cast<uint16_t>(descriptor->mouse_y);
  return mouse_y < descriptor->header_height && descriptor->header_x <= mouse_x &&
         mouse_x - descriptor->header_x < descriptor->header_width;
}

void press_menu_button() {
  wm_object_entry* menu = wm->object_menu;
  // The menu thread makes the menu some time after start-up; until then the button does nothing.
  if (menu == nullptr) return;
  if (wm_flags_test(menu->descriptor, WM_OBJECT_FLAG_VISIBLE)) {
    wm_flags_update(menu->descriptor, WM_OBJECT_FLAG_VISIBLE, WM_OBJECT_FLAG_HIDE);
  } else {
    // The menu thread hides a shown menu that is not active, so it must be active before it shows.
    wm_shared_store(&wm->object_active, menu);
    __atomic_fetch_add(&wm->menu_showings, 1, __ATOMIC_RELEASE);
    show(menu->descriptor);
  }
}

void press_panel_entry() {
  // The release step of this frame may have taken entries out of the list since the panel was
  // last drawn: the press hits the entry that the screen shows under the pointer.
  wm_object_entry* entry =
      wm_panel_entry_at(static_cast<uint16_t>(wm->object_panel->descriptor->mouse_x));
  if (entry == nullptr) return;
  if (entry == wm->object_active) {
    wm_flags_set(entry->descriptor, WM_OBJECT_FLAG_HIDE);
  } else {
    wm_object_move_up(entry);
    show(entry->descriptor);
    wm_shared_store(&wm->object_active, entry);
  }
}

void press_left(wm_message* buffer, wm_object_entry* under) {
  wm->mouse_left = 1;
  wm->object_drag = under;
  // Over nothing there is nothing to press, and no earlier object may be dragged by this press.
  if (under == nullptr) return;

  if (under != wm->object_active) wm->panel_refresh = 1;
  if (in_header(under->descriptor)) wm->drag_header = 1;

  // With the super key held a press only prepares a drag: the window keeps its place and focus.
  if (!wm->key_super) {
    if (!wm_flags_test(under->descriptor, WM_OBJECT_FLAG_NO_RAISE)) {
      wm_object_move_up(under);
      wm_flags_set(under->descriptor, WM_OBJECT_FLAG_FLUSH);
    }
    if (under != wm->object_panel) {
      wm_shared_store(&wm->object_active, under);
      wm_flags_set(under->descriptor, WM_OBJECT_FLAG_ACTIVE);
    }
  }

  // The cursor still holds the previous pointer position: it moves only at the end of the pass.
  const wm_object_entry* cursor = wm->object_cursor;
  if (cursor->y >= wm->object_panel->y) {
    if (cursor->x <= wm_menu_button_right) press_menu_button();
    press_panel_entry();
  }

  if (!wm->key_super) wm_event_send_button(buffer, under, WM_MOUSE_LEFT_PRESS);
}

}  // namespace

void wm_event_left(wm_message* buffer, const wm_pointer& pointer) {
  if (pointer.buttons & left_button) {
    if (!wm->mouse_left) press_left(buffer, pointer.under);
    return;
  }
  // The release goes to the object that got the press, wherever the pointer is now.
  if (wm->mouse_left && !wm->key_super && wm_event_live(wm->object_drag)) {
    wm_event_send_button(buffer, wm->object_drag, WM_MOUSE_LEFT_RELEASE);
  }
  wm->mouse_left = 0;
  wm->drag_header = 0;
}

void wm_event_right(wm_message* buffer, const wm_pointer& pointer) {
  wm_object_entry* under = pointer.under;
  if (pointer.buttons & right_button) {
    if (wm->mouse_right) return;
    wm->mouse_right = 1;
    if (under == nullptr) return;
    if (wm->key_super) {
      wm_event_resize_start(under);
    } else {
      wm_event_send_button(buffer, under, WM_MOUSE_RIGHT_PRESS);
    }
    return;
  }
  // Unlike the left release, the right release goes to the object under the pointer now.
  if (wm->mouse_right && !wm->key_super && under != nullptr) {
    wm_event_send_button(buffer, under, WM_MOUSE_RIGHT_RELEASE);
  }
  wm_event_resize_end();
  wm->mouse_right = 0;
  wm->resize_active = 0;
}
