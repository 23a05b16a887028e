// A simulated i8042 keyboard controller with a set 1 keyboard on its first port and a PS/2 mouse
// on its auxiliary port. Its clock is the machine's time in nanoseconds, which whoever drives the
// controller advances; a step (every status read is one) moves what is ready. It records every
// byte that crosses the data and command ports and models the two interrupt lines as levels,
// counting their rising edges.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "device_link.h"
#include "exchange.h"
#include "ps2_mouse.h"
#include "set1_keyboard.h"

namespace i8042 {

enum class ControllerFault : uint8_t {
  none,
  silent,  // present but dead: status reads 0, writes are ignored, nothing ever arrives
  absent,  // no controller on the bus: both ports read 0xFF, writes go nowhere
};

struct ControllerConfig {
  // As the firmware left it; 0x47 is translation, system flag and keyboard interrupt on.
  uint8_t config_byte = 0x47;
  ControllerFault fault = ControllerFault::none;
  // Nanoseconds before a byte a device sent may enter the output buffer.
  uint64_t reply_delay_ns = 0;
};

// The controller's two interrupt outputs: IRQ 1 (keyboard port) and IRQ 12 (auxiliary port).
enum class Line : uint8_t { keyboard, mouse };

class Controller {
 public:
  static constexpr uint8_t status_output_full = 0x01;
  static constexpr uint8_t status_input_full = 0x02;
  static constexpr uint8_t status_aux = 0x20;

  explicit Controller(const ControllerConfig& config = {}, const MouseConfig& mouse = {});
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  uint8_t read(uint16_t port);
  void write(uint16_t port, uint8_t value);

  // One step: the controller takes the byte last written, and when its output buffer is empty
  // the next ready byte (its own replies first, then keyboard, then mouse) enters it.
  void tick();
  // Time passes; what became ready moves at the next step.
  void advance(uint64_t ns) { now_ns_ += ns; }
  // Time jumps to the moment the next queued byte may move, if that is later than now.
  void advance_to_next_byte();
  const uint64_t& now_ns() const { return now_ns_; }

  bool line(Line line) const;
  // Rising edges of the line since the last call.
  uint32_t take_edges(Line line);
  bool output_full() const { return output_.has_value(); }
  // A device or the controller itself has bytes that have not reached the output buffer yet.
  bool bytes_queued() const;

  Set1Keyboard& keyboard() { return keyboard_; }
  Ps2Mouse& mouse() { return mouse_; }
  uint8_t config_byte() const { return config_byte_; }
  // The hosted machine's controller exchanges bytes for as long as it runs, so the record is
  // trimmed: it holds every exchange, oldest first, until twice this many were made, and then
  // the most recent ones, at least this many.
  static constexpr size_t exchange_record_capacity = 4096;
  const std::vector<Exchange>& exchanges() const { return exchanges_; }

 private:
  struct Output {
    uint8_t byte;
    bool from_mouse;
  };
  enum class Target : uint8_t { keyboard, config_byte, mouse };

  uint8_t status() const;
  void run_command(uint8_t command);
  void pass_data(uint8_t value);
  void update_lines();
  void record(Exchange exchange);

  ControllerConfig config_;
  uint64_t now_ns_ = 0;
  DeviceLink own_replies_{now_ns_, 0};
  DeviceLink keyboard_link_;
  DeviceLink mouse_link_;
  Set1Keyboard keyboard_{keyboard_link_};
  Ps2Mouse mouse_;
  uint8_t config_byte_;
  std::optional<Output> output_;
  uint8_t last_output_ = 0;
  bool input_full_ = false;
  Target next_data_ = Target::keyboard;
  bool line_level_[2] = {};
  uint32_t edges_[2] = {};
  std::vector<Exchange> exchanges_;
};

}  // namespace i8042
