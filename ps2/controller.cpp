#include "controller.h"

#include "clock.h"
#include "driver.h"
#include "keyboard.h"
#include "mouse.h"
#include "port.h"

namespace {

// The first test comes before the clock is read: the handlers find their byte waiting and read
// nothing else.
bool ps2_wait_status(uint8_t mask, uint8_t wanted, uint32_t bound_ms) {
  if ((ps2_status() & mask) == wanted) return true;
  const ps2_deadline deadline = ps2_deadline_after(bound_ms);
  while (!ps2_deadline_passed(deadline)) {
    if ((ps2_status() & mask) == wanted) return true;
  }
  return false;
}

}  // namespace

bool ps2_wait_read(uint32_t bound_ms) {
  return ps2_wait_status(ps2_status_output_full, ps2_status_output_full, bound_ms);
}

bool ps2_wait_write() {
  return ps2_wait_status(ps2_status_input_full, 0, ps2_reply_ms);
}

bool ps2_command(uint8_t command) {
  if (!ps2_wait_write()) return false;
  ps2_port_out(ps2_port_status, command);
  return true;
}

int16_t ps2_read(uint32_t bound_ms) {
  if (!ps2_wait_read(bound_ms)) return ps2_no_reply;
  return ps2_port_in(ps2_port_data);
}

uint8_t ps2_status() {
  return ps2_port_in(ps2_port_status);
}

bool ps2_write(uint8_t data) {
  if (!ps2_wait_write()) return false;
  ps2_port_out(ps2_port_data, data);
  return true;
}

// Bounded as well: with no controller on the bus the status port floats to 0xFF and would
// report a waiting byte for ever.
void ps2_flush() {
  const ps2_deadline deadline = ps2_deadline_after(ps2_reply_ms);
  while (ps2_status() & ps2_status_output_full) {
    ps2_port_in(ps2_port_data);
    if (ps2_deadline_passed(deadline)) return;
  }
}

bool ps2_mouse_send(uint8_t data) {
  return ps2_command(ps2_command_write_aux) && ps2_write(data);
}

ps2_rate_reply ps2_mouse_rate(uint8_t rate) {
  if (!ps2_mouse_send(ps2_mouse_sample_rate)) return ps2_rate_reply::silent;
  int16_t reply = ps2_read();
  if (reply == ps2_no_reply) return ps2_rate_reply::silent;
  if (reply != ps2_mouse_ack) return ps2_rate_reply::refused;
  if (!ps2_mouse_send(rate)) return ps2_rate_reply::silent;
  reply = ps2_read();
  if (reply == ps2_no_reply) return ps2_rate_reply::silent;
  return reply == ps2_mouse_ack ? ps2_rate_reply::accepted : ps2_rate_reply::refused;
}

namespace {

bool ps2_mouse_acknowledged(uint8_t command) {
  return ps2_mouse_send(command) && ps2_read() == ps2_mouse_ack;
}

bool ps2_configure_controller() {
  if (!ps2_command(ps2_command_read_config)) return false;
  int16_t config = ps2_read();
  if (config == ps2_no_reply) return false;
  return ps2_command(ps2_command_write_config) &&
         ps2_write(static_cast<uint8_t>((config & ps2_config_keep) | ps2_config_aux_interrupt));
}

bool ps2_reset_mouse() {
  if (!ps2_mouse_acknowledged(ps2_mouse_reset)) return false;
  if (ps2_read(ps2_self_test_ms) != ps2_mouse_self_test_passed) return false;
  int16_t id = ps2_read();
  if (id == ps2_no_reply) return false;
  ps2_mouse_id = static_cast<uint8_t>(id);
  return true;
}

// The sample-rate sequence 200, 100, 80 switches a wheel mouse to four-byte packets; a plain
// mouse just takes the rates. Refusals are ignored, as the id read next tells the outcome.
bool ps2_knock_wheel_mode() {
  static constexpr uint8_t rates[] = {200, 100, 80};
  for (uint8_t rate : rates) {
    if (ps2_mouse_rate(rate) == ps2_rate_reply::silent) return false;
  }
  return true;
}

// A refused 0xF2 keeps the id the reset gave.
bool ps2_identify_mouse() {
  if (!ps2_mouse_send(ps2_mouse_get_id)) return false;
  int16_t reply = ps2_read();
  if (reply == ps2_no_reply) return false;
  if (reply != ps2_mouse_ack) return true;
  int16_t id = ps2_read();
  if (id == ps2_no_reply) return false;
  ps2_mouse_id = static_cast<uint8_t>(id);
  return true;
}

void ps2_install_handlers() {
  volatile kernel_interface* record = ps2_record();
  auto set_gate = reinterpret_cast<kernel_set_gate_fn>(record->set_gate);
  auto route_irq = reinterpret_cast<kernel_route_irq_fn>(record->route_irq);
  set_gate(ps2_vector_mouse, ps2_gate_trap, reinterpret_cast<uint64_t>(&ps2_mouse_stub));
  route_irq(ps2_vector_mouse, ps2_redirection_mouse);
  set_gate(ps2_vector_keyboard, ps2_gate_trap, reinterpret_cast<uint64_t>(&ps2_keyboard_stub));
  route_irq(ps2_vector_keyboard, ps2_redirection_keyboard);
}

// The lines are edge-triggered. A byte that reached the controller before its line was routed
// (a key struck during set-up) raised its edge while nobody listened, and the controller sends
// nothing more until that byte is read: the line would stay silent for ever. The controller
// holds one byte at most, so serving that one restarts the flow; it is not in service at the
// local APIC, so no end of interrupt follows. Once routed, a line's interrupt may come at any
// moment: with the processor's interrupts off, a byte that arrives during the serving is left to
// its handler, which runs afterwards, and never shares its byte or its decoder with this one.
void ps2_serve_waiting_byte() {
  const bool interrupts_were_enabled = ps2_interrupts_disable();
  const uint8_t status = ps2_status();
  if (status & ps2_status_output_full) {
    const uint8_t byte = ps2_port_in(ps2_port_data);
    if (status & ps2_status_aux) {
      ps2_mouse_byte(byte);
    } else {
      ps2_keyboard_byte(byte);
    }
  }
  if (interrupts_were_enabled) ps2_interrupts_enable();
}

}  // namespace

void ps2_init() {
  ps2_clock_calibrate();
  ps2_flush();
  if (!ps2_configure_controller()) return;
  if (!ps2_reset_mouse()) return;
  if (!ps2_mouse_acknowledged(ps2_mouse_set_defaults)) return;
  if (!ps2_knock_wheel_mode()) return;
  if (!ps2_identify_mouse()) return;
  if (!ps2_mouse_acknowledged(ps2_mouse_enable_reporting)) return;
  ps2_install_handlers();
  ps2_serve_waiting_byte();
}
