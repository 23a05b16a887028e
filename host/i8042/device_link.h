// The wire from a PS/2 device to the controller: bytes the device has sent and the controller
// has not yet taken into its output buffer.
#pragma once

#include <cstdint>
#include <deque>

namespace i8042 {

class DeviceLink {
 public:
  // `clock` is the machine's time in nanoseconds; a byte sent now may enter the output buffer
  // `delay` later, which models a slow device. Bytes keep their order: one sent later still
  // waits for those before it.
  DeviceLink(const uint64_t& clock, uint64_t delay) : clock_(clock), delay_(delay) {}

  // `extra` delays this byte beyond the link's own delay, as a device's slow self-test does.
  void send(uint8_t byte, uint64_t extra = 0) { bytes_.push_back({clock_ + delay_ + extra, byte}); }
  bool empty() const { return bytes_.empty(); }
  bool ready() const { return !bytes_.empty() && bytes_.front().ready_at <= clock_; }
  uint64_t next_ready_ns() const { return bytes_.front().ready_at; }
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
  uint64_t delay_;
  std::deque<Pending> bytes_;
};

}  // namespace i8042
