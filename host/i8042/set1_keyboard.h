// A PS/2 keyboard sending scan code set 1, the codes the driver reads with the controller's
// translation on.
#pragma once

#include <cstdint>
#include <span>

#include "device_link.h"

namespace i8042 {

// A key as set 1 names it: its make code, with the prefix 0xE0 for the extended keys.
struct Set1Key {
  uint8_t prefix;  // 0 or 0xE0
  uint8_t code;    // below 0x80
};

class Set1Keyboard {
 public:
  explicit Set1Keyboard(DeviceLink& link) : link_(link) {}

  void press(Set1Key key);    // [E0] code
  void release(Set1Key key);  // [E0] code | 0x80
  // Pause has no release; it sends E1 1D 45 E1 9D C5 when struck.
  void pause();
  // Any bytes at all, as a misbehaving keyboard or a test needs them.
  void send_raw(std::span<const uint8_t> bytes);

  // A byte the host wrote to the keyboard. Every command is acknowledged; the driver sends none.
  void receive(uint8_t byte);

 private:
  DeviceLink& link_;
};

}  // namespace i8042
