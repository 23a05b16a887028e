/*
 * Turns host commands into replies and user input into movement packets, both queued on the same
 * link in the order they arise. receive() sets the reporting state and the id; these decide
 * whether input is sent at all and whether packets have three bytes or four.
 */
#include "ps2_mouse.h"

#include <algorithm>

namespace i8042 {

namespace {

constexpr uint8_t acknowledge = 0xFA;
constexpr uint8_t resend = 0xFE;
constexpr uint8_t wheel_id = 3;

constexpr uint8_t command_reset = 0xFF;
constexpr uint8_t command_set_defaults = 0xF6;
constexpr uint8_t command_disable_reporting = 0xF5;
constexpr uint8_t command_enable_reporting = 0xF4;
constexpr uint8_t command_sample_rate = 0xF3;
constexpr uint8_t command_get_id = 0xF2;

constexpr uint8_t packet_always_one = 0x08;
constexpr uint8_t packet_x_sign = 0x10;
constexpr uint8_t packet_y_sign = 0x20;

// One packet carries a step of -128 to 127 per axis and -8 to 7 on the wheel.
int take_step(int& remaining, int low, int high) {
  int step = std::clamp(remaining, low, high);
  remaining -= step;
  return step;
}

}  // namespace

// Packets count upwards as positive, hence the negated dy. move(300, -10) sends (127, 10), (127,
// 0) and (46, 0); move(0, 0) still sends one packet.
void Ps2Mouse::move(int dx, int dy) {
  if (!reporting_) return;
  int up = -dy;
  do {
    int step_x = take_step(dx, -128, 127);
    int step_up = take_step(up, -128, 127);
    packet(step_x, step_up, 0);
  } while (dx != 0 || up != 0);
}

void Ps2Mouse::set_buttons(uint8_t buttons) {
  // Kept even while reporting is off, so later packets carry the current buttons.
  buttons_ = buttons & (button_left | button_right | button_middle);
  if (reporting_) packet(0, 0, 0);
}

// wheel(10) sends steps of 7 and 3; zero steps send nothing.
void Ps2Mouse::wheel(int steps) {
  if (!reporting_ || id_ == 0) return;
  while (steps != 0) packet(0, 0, take_step(steps, -8, 7));
}

void Ps2Mouse::send_raw(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) link_.send(byte);
}

// The low byte and the sign bit together form a nine-bit value: -5 is sent as 0xFB with its sign
// bit set.
void Ps2Mouse::packet(int dx, int dy_up, int dz) {
  uint8_t status = packet_always_one | buttons_;
  if (dx < 0) status |= packet_x_sign;
  if (dy_up < 0) status |= packet_y_sign;
  link_.send(status);
  link_.send(static_cast<uint8_t>(dx & 0xFF));
  link_.send(static_cast<uint8_t>(dy_up & 0xFF));
  if (id_ != 0) link_.send(static_cast<uint8_t>(dz & 0xFF));
}

bool Ps2Mouse::refused(const std::vector<uint8_t>& list, uint8_t byte) const {
  return std::find(list.begin(), list.end(), byte) != list.end();
}

// A refused rate does not enter recent_rates_, so it neither advances nor breaks the 200, 100, 80
// sequence.
void Ps2Mouse::take_rate(uint8_t rate) {
  if (refused(config_.refused_rates, rate)) {
    link_.send(resend);
    return;
  }
  link_.send(acknowledge);
  sample_rate_ = rate;
  recent_rates_[0] = recent_rates_[1];
  recent_rates_[1] = recent_rates_[2];
  recent_rates_[2] = rate;
  if (config_.wheel && recent_rates_[0] == 200 && recent_rates_[1] == 100 &&
      recent_rates_[2] == 80) {
    id_ = wheel_id;
  }
}

void Ps2Mouse::receive(uint8_t byte) {
  if (config_.silent) return;
  // Checked before the commands, because the byte after a sample-rate command is a rate whatever
  // its value.
  if (awaiting_rate_) {
    awaiting_rate_ = false;
    take_rate(byte);
    return;
  }
  // A refused sample-rate command leaves awaiting_rate_ off, so the next byte is read as a
  // command.
  if (refused(config_.refused_commands, byte)) {
    link_.send(resend);
    return;
  }
  switch (byte) {
    case command_reset:
      reporting_ = false;
      id_ = config_.reset_id;
      sample_rate_ = 100;
      std::fill(std::begin(recent_rates_), std::end(recent_rates_), uint8_t{0});
      link_.send(config_.reset_ack);
      if (config_.reset_ack != acknowledge) return;
      // The id is queued behind the delayed self-test byte, so it needs no delay of its own.
      link_.send(config_.self_test, config_.self_test_ns);
      if (config_.self_test == 0xAA) link_.send(id_);
      return;
    // Leaves id_ alone, so a mouse in four-byte mode stays in it; a reset is what sets the id
    // back.
    case command_set_defaults:
      reporting_ = false;
      sample_rate_ = 100;
      link_.send(acknowledge);
      return;
    case command_disable_reporting:
      reporting_ = false;
      link_.send(acknowledge);
      return;
    case command_enable_reporting:
      reporting_ = true;
      link_.send(acknowledge);
      return;
    case command_sample_rate:
      awaiting_rate_ = true;
      link_.send(acknowledge);
      return;
    case command_get_id:
      link_.send(acknowledge);
      link_.send(id_);
      return;
    default:
      link_.send(resend);
      return;
  }
}

}  // namespace i8042
