/*
 * Simulates a keyboard controller with a mouse port, together with the faults it can be told to
 * show. Written bytes go to the controller itself, the keyboard or the mouse, and replies wait in
 * three links until their time has come. Reading the status port runs tick, which moves at most
 * one ready byte into the single output slot, and a data read empties it. Changes to the slot or
 * the config byte are followed by update_lines, which derives the interrupt lines and counts their
 * rising edges.
 */
#include "controller.h"

namespace i8042 {

namespace {

constexpr uint16_t port_status = 0x64;

constexpr uint8_t command_read_config = 0x20;
constexpr uint8_t command_write_config = 0x60;
constexpr uint8_t command_write_aux = 0xD4;

constexpr uint8_t config_keyboard_interrupt = 0x01;
constexpr uint8_t config_aux_interrupt = 0x02;
constexpr uint8_t config_keyboard_clock_off = 0x10;
constexpr uint8_t config_aux_clock_off = 0x20;

constexpr uint8_t floating_bus = 0xFF;

}  // namespace

Controller::Controller(const ControllerConfig& config, const MouseConfig& mouse)
    : config_(config),
      keyboard_link_(now_ns_, config.reply_delay_ns),
      mouse_link_(now_ns_, config.reply_delay_ns),
      mouse_(mouse, mouse_link_),
      config_byte_(config.config_byte) {}

uint8_t Controller::status() const {
  uint8_t value = 0;
  if (output_) value |= status_output_full;
  // Set only together with the output-full bit, so a reader can tell whose byte is waiting before
  // taking it.
  if (output_ && output_->from_mouse) value |= status_aux;
  if (input_full_) value |= status_input_full;
  return value;
}

uint8_t Controller::read(uint16_t port) {
  if (port == port_status) {
    if (config_.fault == ControllerFault::absent) return floating_bus;
    if (config_.fault == ControllerFault::silent) return 0;
    // Polling the status is what brings the next byte forward; a data read alone does not fetch
    // one.
    tick();
    return status();
  }
  // With nothing waiting, a data read repeats the last byte delivered.
  uint8_t value = last_output_;
  if (config_.fault == ControllerFault::absent) value = floating_bus;
  if (output_) {
    value = output_->byte;
    last_output_ = value;
    output_.reset();
    // The line has to drop here, or the next byte from the same device would not count as a new
    // edge.
    update_lines();
  }
  record(data_in(value));
  return value;
}

void Controller::record(Exchange exchange) {
  // Dropping the older half at once keeps the record a plain vector at a constant cost a byte.
  if (exchanges_.size() == 2 * exchange_record_capacity) {
    exchanges_.erase(exchanges_.begin(), exchanges_.begin() + exchange_record_capacity);
  }
  // Once the record has first filled up, it holds between one and two capacities of the latest
  // exchanges.
  exchanges_.push_back(exchange);
}

void Controller::write(uint16_t port, uint8_t value) {
  // Recorded before the fault check, so writes to a faulty controller show up as well.
  record(port == port_status ? command(value) : data_out(value));
  if (config_.fault != ControllerFault::none) return;
  // The byte is handled at once below, but the flag stays up until the next tick.
  input_full_ = true;
  if (port == port_status) {
    run_command(value);
  } else {
    pass_data(value);
  }
}

void Controller::run_command(uint8_t value) {
  switch (value) {
    case command_read_config:
      own_replies_.send(config_byte_);
      break;
    case command_write_config:
      next_data_ = Target::config_byte;
      break;
    case command_write_aux:
      next_data_ = Target::mouse;
      break;
    default:
      break;
  }
}

void Controller::pass_data(uint8_t value) {
  Target target = next_data_;
  // A target holds for one byte: after 0xD4 the first data byte goes to the mouse and the second
  // to the keyboard.
  next_data_ = Target::keyboard;
  switch (target) {
    case Target::config_byte:
      config_byte_ = value;
      // Enabling an interrupt while a byte is already waiting raises its line right away.
      update_lines();
      break;
    case Target::mouse:
      mouse_.receive(value);
      break;
    case Target::keyboard:
      keyboard_.receive(value);
      break;
  }
}

void Controller::tick() {
  if (config_.fault != ControllerFault::none) return;
  input_full_ = false;
  // A byte not yet read is never overwritten; the others stay queued.
  if (output_) return;
  // The controller's own replies come first and ignore the clock bits, then the keyboard, then the
  // mouse. A device whose clock is off keeps its bytes queued.
  if (own_replies_.ready()) {
    output_ = Output{own_replies_.take(), false};
  } else if (!(config_byte_ & config_keyboard_clock_off) && keyboard_link_.ready()) {
    output_ = Output{keyboard_link_.take(), false};
  } else if (!(config_byte_ & config_aux_clock_off) && mouse_link_.ready()) {
    output_ = Output{mouse_link_.take(), true};
  }
  update_lines();
}

// Moves the clock forward to the earliest queued byte, never back, and leaves it alone when all
// links are empty. The byte itself is only delivered by a later tick.
void Controller::advance_to_next_byte() {
  uint64_t next = UINT64_MAX;
  for (const DeviceLink* link : {&own_replies_, &keyboard_link_, &mouse_link_}) {
    if (!link->empty() && link->next_ready_ns() < next) next = link->next_ready_ns();
  }
  if (next != UINT64_MAX && next > now_ns_) now_ns_ = next;
}

bool Controller::bytes_queued() const {
  return !own_replies_.empty() || !keyboard_link_.empty() || !mouse_link_.empty();
}

void Controller::update_lines() {
  bool levels[2] = {
      output_ && !output_->from_mouse && (config_byte_ & config_keyboard_interrupt),
      output_ && output_->from_mouse && (config_byte_ & config_aux_interrupt),
  };
  for (int i = 0; i < 2; ++i) {
    // Only a change from low to high counts, so repeated calls with the same byte waiting add one
    // edge in total.
    if (levels[i] && !line_level_[i]) ++edges_[i];
    line_level_[i] = levels[i];
  }
}

bool Controller::line(Line which) const {
  return line_level_[static_cast<int>(which)];
}

// Hands over the edges since the last call and resets the count, so each is reported once.
uint32_t Controller::take_edges(Line which) {
  uint32_t edges = edges_[static_cast<int>(which)];
  edges_[static_cast<int>(which)] = 0;
  return edges;
}

}  // namespace i8042
