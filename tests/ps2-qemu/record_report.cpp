/*
 * Prints one text line for each change the driver makes to the record. The start call keeps the
 * pointer state as a baseline; each later call empties the key slots, compares the pointer with
 * the last reported state and stays silent when nothing differs. Without the start call, the
 * initial pointer position would count as a change.
 */
#include "record_report.h"

#include "serial.h"

namespace {

constexpr int key_slot_count = sizeof(kernel_interface::key_slots) / sizeof(uint16_t);

struct pointer_state {
  uint16_t x;
  uint16_t y;
  uint16_t z;
  uint8_t buttons;
};

pointer_state reported;

pointer_state read_pointer(const kernel_interface& record) {
  // Volatile forces a fresh load of each field, since the driver changes the record between calls.
  const auto& shared = const_cast<const volatile kernel_interface&>(record);
  return {shared.pointer_x, shared.pointer_y, shared.pointer_z, shared.pointer_buttons};
}

}  // namespace

void record_report_start(const kernel_interface& record) {
  reported = read_pointer(record);
}

void record_report_changes(kernel_interface& record) {
  auto& shared = const_cast<volatile kernel_interface&>(record);
  uint16_t keys[key_slot_count];
  int key_count = 0;
  for (int slot = 0; slot < key_slot_count; ++slot) {
    const uint16_t code = shared.key_slots[slot];
    // Zero marks an empty slot: slots 0061, 0, 00e1 print as keys=0061,00e1.
    if (code == 0) continue;
    keys[key_count++] = code;
    shared.key_slots[slot] = 0;
  }
  const pointer_state now = read_pointer(record);
  if (key_count == 0 && now.x == reported.x && now.y == reported.y && now.z == reported.z &&
      now.buttons == reported.buttons) {
    return;
  }
  reported = now;

  serial_write("rec keys=");
  for (int i = 0; i < key_count; ++i) {
    if (i > 0) serial_write(",");
    serial_write_hex(keys[i], 4);
  }
  serial_write(" x=");
  serial_write_decimal(now.x);
  serial_write(" y=");
  serial_write_decimal(now.y);
  serial_write(" z=");
  serial_write_decimal(now.z);
  serial_write(" buttons=");
  serial_write_hex(now.buttons, 2);
  serial_end_line();
}
