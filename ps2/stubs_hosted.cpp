// Hosted stand-ins for the interrupt stubs: the host machine calls the installed gate as an
// ordinary function, so there are no registers to save and no iretq.
#include "driver.h"
#include "keyboard.h"
#include "mouse.h"

void ps2_mouse_stub() {
  ps2_mouse_handler();
}

void ps2_keyboard_stub() {
  ps2_keyboard_handler();
}
