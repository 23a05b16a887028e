#include "event.h"

void wm_event() {
  // One buffer for the whole pass: each message sets only its own bytes, the rest stay as they
  // were.
  wm_message buffer{};
  wm_event_requests(&buffer);

  wm_pointer pointer;
  wm_event_pointer(&pointer);
  wm_event_keyboard(&buffer, pointer);
  wm_event_left(&buffer, pointer);
  wm_event_right(&buffer, pointer);
  wm_event_wheel(&buffer, pointer);
  if (!wm_event_cursor(pointer)) return;

  const auto dx = static_cast<int16_t>(pointer.x - pointer.previous_x);
  const auto dy = static_cast<int16_t>(pointer.y - pointer.previous_y);
  wm_event_drag(dx, dy);
  wm_event_resize(dx, dy);
}
