// A PS/2 mouse, plain or with a wheel, that can be told to misbehave.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "device_link.h"

namespace i8042 {

struct MouseConfig {
  // A wheel mouse switches to four-byte packets (id 3) after the sample rates 200, 100, 80.
  bool wheel = true;
  uint8_t reset_ack = 0xFA;   // anything else: a reset answered wrongly, nothing follows
  uint8_t self_test = 0xAA;   // anything else: a failed self-test, no id follows
  uint64_t self_test_ns = 0;  // how long the self-test takes after the reset is acknowledged
  bool silent = false;        // takes every byte and answers none
  uint8_t reset_id = 0;       // the id a reset reports
  std::vector<uint8_t> refused_commands;  // answered 0xFE and not carried out
  std::vector<uint8_t> refused_rates;     // sample-rate bytes answered 0xFE and not taken
};

class Ps2Mouse {
 public:
  static constexpr uint8_t button_left = 0x01;
  static constexpr uint8_t button_right = 0x02;
  static constexpr uint8_t button_middle = 0x04;

  Ps2Mouse(const MouseConfig& config, DeviceLink& link) : config_(config), link_(link) {}

  // Input, sent only while data reporting is on, as a real mouse does. Motion is in screen
  // terms (dy grows downwards) and is split into as many packets as the 8-bit steps need;
  // the wheel is ignored unless the mouse is in its four-byte mode.
  void move(int dx, int dy);
  void set_buttons(uint8_t buttons);
  void wheel(int steps);
  // Any bytes at all, whether reporting is on or not: broken packets, overflow, noise.
  void send_raw(std::span<const uint8_t> bytes);

  // A byte the host sent to the mouse (after the controller's 0xD4).
  void receive(uint8_t byte);

  uint8_t id() const { return id_; }
  bool reporting() const { return reporting_; }
  uint8_t sample_rate() const { return sample_rate_; }

 private:
  void packet(int dx, int dy_up, int dz);
  bool refused(const std::vector<uint8_t>& list, uint8_t byte) const;
  void take_rate(uint8_t rate);

  MouseConfig config_;
  DeviceLink& link_;
  uint8_t id_ = 0;
  uint8_t buttons_ = 0;
  uint8_t sample_rate_ = 100;
  uint8_t recent_rates_[3] = {};
  bool reporting_ = false;
  bool awaiting_rate_ = false;
};

}  // namespace i8042
