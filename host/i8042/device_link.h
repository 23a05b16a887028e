// The wire from a PS/2 device to the controller: bytes the device has sent and the controller
// has not yet taken into its output buffer.
#pragma once

#include <cstdint>
#include <deque>

namespace i8042 {

class DeviceLink {
 public:
  // `clock` counts the controller's ticks; a byte sent now may enter the output buffer `delay`
  // ticks later, which models a slow device.
  DeviceLink(const uint64_t& clock, uint32_t delay) : clock_(clock), delay_(delay) {}

  void send(uint8_t byte) { bytes_.push_back({clock_ + delay_, byte}); }
  bool empty() const { return bytes_.empty(); }
  bool ready() const { return !bytes_.empty() && bytes_.front().ready_at <= clock_; }
  uint8_t take() {
    uint8_t byte = bytes_.front().byte;
    bytes_.pop_front();
    return byte;
  }

 private:
  struct Pending {
    uint64_t ready_at;
    uint8_t byte;
  };
  const uint64_t& clock_;
  uint32_t delay_;
  std::deque<Pending> bytes_;
};

}  // namespace i8042
