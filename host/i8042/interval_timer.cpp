/*
 * Derives the counter and its output from the owner's clock whenever a port is read, so nothing
 * has to run in between. A mode write to the control port stops counting, two data writes load a
 * count and start it, and gate changes decide which stretches of time count.
 */
#include "interval_timer.h"

namespace i8042 {

namespace {

constexpr uint8_t control_channel_mask = 0xC0;
constexpr uint8_t control_channel2 = 0x80;
constexpr uint8_t control_access_mask = 0x30;
constexpr uint8_t control_latch = 0x00;
constexpr uint8_t control_low_then_high = 0x30;
constexpr uint8_t control_mode_and_bcd = 0x0F;  // mode 0, binary: all clear

}  // namespace

// Closed gate periods are summed in gated_ns_; an open one is added here. A count of 11932 runs
// out after just over 10 ms.
uint64_t IntervalTimer::ticks() const {
  uint64_t counted = gated_ns_;
  if (port_b_ & gate) counted += now_ns_ - gate_on_since_;
  return scale_ns(counted, hz);
}

// Must run before port_b_ takes the new value, because it finds the change by comparing with the
// old gate bit.
void IntervalTimer::set_gate(bool on) {
  const bool was_on = (port_b_ & gate) != 0;
  if (was_on && !on) gated_ns_ += now_ns_ - gate_on_since_;
  if (!was_on && on) gate_on_since_ = now_ns_;
}

uint8_t IntervalTimer::read(uint16_t port) {
  if (port == port_system) {
    refresh_ = !refresh_;
    const bool risen = counting_ && ticks() >= count_;
    return static_cast<uint8_t>((port_b_ & 0x0F) | (refresh_ ? refresh_toggle : 0) |
                                (risen ? output : 0));
  }
  if (port != port_channel2 || !counting_) {
    ++unsupported_uses_;
    return 0xFF;
  }
  // In mode 0 the counter runs on past zero, wrapping.
  const uint16_t value = latched_ ? latch_ : static_cast<uint16_t>(count_ - ticks());
  const bool low = read_low_next_;
  read_low_next_ = !read_low_next_;
  // The high byte releases the latch, so both halves come from the same moment.
  if (!low) latched_ = false;
  return static_cast<uint8_t>(low ? value : value >> 8);
}

void IntervalTimer::write(uint16_t port, uint8_t value) {
  if (port == port_system) {
    set_gate((value & gate) != 0);
    port_b_ = value & 0x0F;
    return;
  }
  if (port == port_control) {
    if ((value & control_channel_mask) != control_channel2) {
      ++unsupported_uses_;
      return;
    }
    if ((value & control_access_mask) == control_latch) {
      if (counting_) {
        latch_ = static_cast<uint16_t>(count_ - ticks());
        latched_ = true;
        read_low_next_ = true;
      }
      return;
    }
    if ((value & control_access_mask) != control_low_then_high ||
        (value & control_mode_and_bcd) != 0) {
      ++unsupported_uses_;
      return;
    }
    // Setting the mode stops the count and drops the output until a new count is loaded.
    counting_ = false;
    low_byte_next_ = true;
    read_low_next_ = true;
    latched_ = false;
    return;
  }
  if (port != port_channel2) {
    ++unsupported_uses_;
    return;
  }
  if (low_byte_next_) {
    pending_low_ = value;
    low_byte_next_ = false;
    return;
  }
  low_byte_next_ = true;
  // The low byte came first: 0x34 then 0x12 loads 0x1234.
  count_ = static_cast<uint16_t>(pending_low_ | value << 8);
  counting_ = true;
  gated_ns_ = 0;
  gate_on_since_ = now_ns_;
}

}  // namespace i8042
