/*
 * Turns key strokes into set 1 bytes and sends them over the link at once, keeping no record of
 * held keys.
 */
#include "set1_keyboard.h"

namespace i8042 {

namespace {
constexpr uint8_t release_bit = 0x80;
constexpr uint8_t acknowledge = 0xFA;
}  // namespace

void Set1Keyboard::press(Set1Key key) {
  if (key.prefix != 0) link_.send(key.prefix);
  link_.send(key.code);
}

void Set1Keyboard::release(Set1Key key) {
  if (key.prefix != 0) link_.send(key.prefix);
  // Only the code takes the release bit: up goes out as E0 C8.
  link_.send(static_cast<uint8_t>(key.code | release_bit));
}

void Set1Keyboard::pause() {
  static constexpr uint8_t sequence[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
  send_raw(sequence);
}

void Set1Keyboard::send_raw(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) link_.send(byte);
}

void Set1Keyboard::receive(uint8_t) {
  link_.send(acknowledge);
}

}  // namespace i8042
