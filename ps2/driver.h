// The driver frame: the variables every part of the driver shares, the entry point and interrupt
// stubs, and the end-of-interrupt rule.
#pragma once

#include <stdint.h>

#include "kernel_interface.h"

extern "C" {

// All zero at load.
extern kernel_interface* ps2_kernel;
extern uint8_t ps2_mouse_id;     // 0: three-byte packets; anything else: four-byte packets
extern uint8_t ps2_mouse_state;  // index of the packet byte expected next, 0 to 3
extern uint8_t ps2_shift;        // 1 while the shifted key table is in use
extern uint16_t ps2_key;         // 0, or the prefix 0xE000 / 0xE100 waiting for its second byte

// Assembly (entry.S) in the driver image; the hosted build has plain functions in place of the
// stubs (stubs_hosted.cpp) and no ps2_entry, since a host cannot give the processor away for ever.
[[noreturn]] void ps2_entry(kernel_interface* record);
void ps2_mouse_stub();
void ps2_keyboard_stub();

void ps2_end_of_interrupt();
}

// The kernel reads the record while the handlers run, so every access is a single load or store
// of the field's own width.
inline volatile kernel_interface* ps2_record() {
  return ps2_kernel;
}
