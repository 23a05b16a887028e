// The event pass: client requests, then pointer, keyboard, buttons, wheel, cursor, drag and resize.
#pragma once

#include <stdint.h>

#include "protocol.h"
#include "state.h"

// One pass of the event handling, run once per frame.
void wm_event();
// Answers every waiting window request, in the order the library delivers them.
void wm_event_requests(wm_message* buffer);

// What the pointer sampling learns in one pass and hands to the later steps.
struct wm_pointer {
  uint16_t x;  // new pointer position on the screen
  uint16_t y;
  uint8_t buttons;     // bit 0 left, bit 1 right
  int16_t wheel;       // new wheel counter, sign-extended
  int16_t previous_x;  // the cursor's position and wheel counter before this pass
  int16_t previous_y;
  int16_t previous_wheel;
  wm_object_entry* under;  // the object under the pointer; 0 when it is over nothing
};

// Reads the mouse, finds the object under the pointer and rewrites every descriptor's pointer
// fields.
void wm_event_pointer(wm_pointer* pointer);
// Takes one key code, tracks the super key and forwards the code to the owner under the pointer.
void wm_event_keyboard(wm_message* buffer, const wm_pointer& pointer);
// Left press (focus, raise, panel and menu button, press message) and left release.
void wm_event_left(wm_message* buffer, const wm_pointer& pointer);
// Right press and release messages, and the start and end of a resize.
void wm_event_right(wm_message* buffer, const wm_pointer& pointer);
// Reports wheel movement to the owner under the pointer.
void wm_event_wheel(wm_message* buffer, const wm_pointer& pointer);
// Moves the cursor to the pointer; false when the pointer did not move, which ends the pass.
bool wm_event_cursor(const wm_pointer& pointer);

// Moves the pressed object while the drag condition holds.
void wm_event_drag(int16_t dx, int16_t dy);
// Moves the resize shade's edges that follow the pointer.
void wm_event_resize(int16_t dx, int16_t dy);
// Starts a resize of the object under a super and right press, when it allows one.
void wm_event_resize_start(wm_object_entry* object);
// Offers the shade's geometry to the resized window and marks the shade for release.
void wm_event_resize_end();

// Moves object_drag by (dx, dy) and marks the strips it uncovers as damaged. The descriptor's x and
// y are the caller's to update.
void wm_object_move(int16_t dx, int16_t dy);
// Paints object_shade: a translucent fill with a one-pixel frame.
void wm_event_shade_fill();

// Sets the mouse event's own bytes in the pass's buffer and sends it.
void wm_event_send_mouse(wm_message* buffer, uint64_t pid, uint8_t button, int8_t wheel);
// Sends a button event to an object's owner; the window manager's own objects get none.
void wm_event_send_button(wm_message* buffer, const wm_object_entry* to, uint8_t button);

// Whether an object named by a gesture still exists. The release step clears the gesture pointers
// that name an object it removes, and a slot without a block is no object at all.
inline bool wm_event_live(const wm_object_entry* object) {
  return object != nullptr && object->descriptor != nullptr;
}

inline constexpr uint16_t wm_shade_flags =
    WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_TRANSPARENT | WM_OBJECT_FLAG_VISIBLE;
inline constexpr uint32_t wm_shade_fill_colour = 0x208AB256;
inline constexpr uint32_t wm_shade_frame_colour = 0x311564AC;
inline constexpr int16_t wm_menu_button_right = 21;
