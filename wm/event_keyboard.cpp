// Keyboard routing: keys follow the pointer, not the focus.
#include "event.h"

void wm_event_keyboard(wm_message* buffer, const wm_pointer& pointer) {
  const uint16_t key = std_keyboard();
  if (key == 0) return;
  if (key == WM_KEY_SUPER_PRESS) wm->key_super = 1;
  if (key == WM_KEY_SUPER_RELEASE) wm->key_super = 0;
  if (pointer.under == nullptr) return;

  // Every code is forwarded, the super key's own included, also to the window manager's own process
  // when one of its objects is under the pointer.
  buffer->keyboard.type = WM_MESSAGE_TYPE_KEYBOARD;
  buffer->keyboard.key = key;
  std_ipc_send(pointer.under->pid, buffer);
}
