#include "mouse.h"

#include "controller.h"
#include "driver.h"

namespace {

// The sum arrives widened, so both tests see its true value. The upper bound is tested first:
// with a limit of 0 (no pointer range set yet) the coordinate then falls to 0 instead of
// wrapping to 0xFFFF.
uint16_t clamp_to_limit(int32_t value, uint16_t limit) {
  if (value >= limit) value = limit - 1;
  if (value < 0) value = 0;
  return static_cast<uint16_t>(value);
}

int32_t signed_step(uint8_t byte) {
  return static_cast<int8_t>(byte);
}

// The wheel step is the low nibble, signed; the high nibble carries nothing here.
int32_t wheel_step(uint8_t byte) {
  int32_t step = byte & 0x0F;
  return step > 7 ? step - 16 : step;
}

}  // namespace

void ps2_mouse_byte(uint8_t byte) {
  volatile kernel_interface* record = ps2_record();
  uint64_t hook = record->pointer_hook;
  if (hook != 0) {
    reinterpret_cast<kernel_pointer_hook_fn>(hook)();
    return;
  }
  switch (ps2_mouse_state) {
    case 0:
      // A byte that cannot start a packet is dropped; the next one is tried as a start again.
      if ((byte & ps2_packet_accept_mask) == ps2_packet_accept) {
        record->pointer_buttons = byte;
        ps2_mouse_state = 1;
      }
      break;
    case 1:
      record->pointer_x = clamp_to_limit(record->pointer_x + signed_step(byte), record->limit_x);
      ps2_mouse_state = 2;
      break;
    case 2:
      // The mouse counts upwards, the screen's rows grow downwards.
      record->pointer_y = clamp_to_limit(record->pointer_y - signed_step(byte), record->limit_y);
      ps2_mouse_state = ps2_mouse_id != 0 ? 3 : 0;
      break;
    case 3:
      record->pointer_z = static_cast<uint16_t>(record->pointer_z + wheel_step(byte));
      ps2_mouse_state = 0;
      break;
  }
}

void ps2_mouse_handler() {
  if (ps2_status() & ps2_status_aux) {
    int16_t byte = ps2_read(ps2_interrupt_byte_ms);
    if (byte != ps2_no_reply) ps2_mouse_byte(static_cast<uint8_t>(byte));
  }
  ps2_end_of_interrupt();
}
