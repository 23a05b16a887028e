#include "keyboard.h"

#include "controller.h"
#include "driver.h"

namespace {

constexpr uint8_t scancode_prefix_e0 = 0xE0;
constexpr uint8_t scancode_prefix_e1 = 0xE1;
constexpr uint8_t scancode_release = 0x80;
constexpr uint16_t key_prefix_e0 = 0xE000;
constexpr uint16_t key_prefix_e1 = 0xE100;
constexpr uint16_t key_release = 0x80;

// Both shifts, pressed or released, and Caps Lock pressed: each flips the one shift state.
bool key_flips_shift(uint16_t key) {
  return key == 0xE02A || key == 0xE036 || key == 0xE0AA || key == 0xE0B6 || key == 0xE03A;
}

// The kernel empties slots at any time, but never fills one: a slot read as 0 is ours to fill.
void key_store(uint16_t key) {
  volatile kernel_interface* record = ps2_record();
  for (size_t slot = 0; slot < sizeof(record->key_slots) / sizeof(record->key_slots[0]); ++slot) {
    if (record->key_slots[slot] == 0) {
      record->key_slots[slot] = key;
      return;
    }
  }
}

}  // namespace

void ps2_keyboard_byte(uint8_t byte) {
  uint16_t key = static_cast<uint16_t>(ps2_key | byte);
  if (key == scancode_prefix_e0) {
    ps2_key = key_prefix_e0;
    return;
  }
  if (key == scancode_prefix_e1) {
    ps2_key = key_prefix_e1;
    return;
  }
  ps2_key = 0;
  if (key < key_prefix_e0) {
    // Bytes past the tables (0x60 to 0x7F, and 0xE2 to 0xFF among them the keyboard's own
    // replies such as 0xFA and 0xFE) belong to no key and give no code.
    size_t index = byte & ~scancode_release;
    if (index >= ps2_keymap_size) return;
    const uint16_t* table = ps2_shift ? ps2_keymap_shift : ps2_keymap;
    key = table[index];
    if (byte & scancode_release) key = static_cast<uint16_t>(key + key_release);
  }
  if (key_flips_shift(key)) ps2_shift ^= 1;
  // A press of a key whose entry is 0 has no code.
  if (key != 0) key_store(key);
}

void ps2_keyboard_handler() {
  int16_t byte = ps2_read(ps2_interrupt_byte_ms);
  if (byte != ps2_no_reply) ps2_keyboard_byte(static_cast<uint8_t>(byte));
  ps2_end_of_interrupt();
}
