// Channel 2 of the PC's programmable interval timer with port B of the system board, as a driver
// uses them to measure time: a count loaded in mode 0 runs down at 1193182 Hz while the gate is
// on, and the channel's output, read in bit 5 of port B, rises when it runs out. The time is the
// machine's, in nanoseconds; whoever owns it advances it. Anything else the timer could be asked
// (channels 0 and 1, other modes, the read-back command) is counted as an unsupported use.
#pragma once

#include <cstdint>

namespace i8042 {

// Whole cycles of a clock of `hz` in `ns` nanoseconds, without overflow for days of them.
constexpr uint64_t scale_ns(uint64_t ns, uint64_t hz) {
  constexpr uint64_t second = 1'000'000'000;
  return ns / second * hz + ns % second * hz / second;
}

class IntervalTimer {
 public:
  static constexpr uint64_t hz = 1193182;
  static constexpr uint16_t port_channel2 = 0x42;
  static constexpr uint16_t port_control = 0x43;
  static constexpr uint16_t port_system = 0x61;

  explicit IntervalTimer(const uint64_t& now_ns) : now_ns_(now_ns) {}

  uint8_t read(uint16_t port);
  void write(uint16_t port, uint8_t value);

  uint32_t unsupported_uses() const { return unsupported_uses_; }
  bool speaker_on() const { return (port_b_ & speaker) != 0; }

 private:
  static constexpr uint8_t gate = 0x01;
  static constexpr uint8_t speaker = 0x02;
  static constexpr uint8_t output = 0x20;
  static constexpr uint8_t refresh_toggle = 0x10;

  // Timer ticks counted since the count was loaded, the gate's off-times left out.
  uint64_t ticks() const;
  void set_gate(bool on);

  const uint64_t& now_ns_;
  uint8_t port_b_ = 0;
  bool refresh_ = false;
  bool counting_ = false;  // a count is loaded in mode 0
  bool low_byte_next_ = true;
  uint16_t count_ = 0;
  uint8_t pending_low_ = 0;
  uint64_t gated_ns_ = 0;  // time counted before the gate last went on
  uint64_t gate_on_since_ = 0;
  bool latched_ = false;
  uint16_t latch_ = 0;
  bool read_low_next_ = true;
  uint32_t unsupported_uses_ = 0;
};

}  // namespace i8042
