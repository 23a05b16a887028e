/*
 * Connects the driver to the simulated devices: port accesses, counter reads and local APIC stores
 * arrive as virtual calls, kernel calls as static functions. Port accesses and kernel calls let
 * time or the controller move on, then latch line edges into pending_ and deliver them if the
 * processor may take interrupts. Input methods queue bytes in a device and call run(), which
 * alternates delivery with clock jumps until nothing moves. Call start() before feeding input,
 * since edges on a line without a route and gate are dropped.
 */
#include "ps2_machine.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "ps2/controller.h"
#include "ps2/driver.h"

namespace i8042 {

namespace {

// The driver calls the kernel functions through plain addresses, with no object, so they find
// their machine here.
Ps2Machine* active_machine;

constexpr uint16_t port_data = 0x60;
constexpr uint16_t port_status = 0x64;
constexpr uint8_t floating_bus = 0xFF;

// The value a route must carry to belong to the line: 0x10 + 2 * IRQ, the entry's low register in
// the I/O APIC, so IRQ 12 gives 0x28.
constexpr uint64_t redirection_for(Line line) {
  return line == Line::keyboard ? 0x12 : 0x28;
}

constexpr Line lines[] = {Line::keyboard, Line::mouse};

// Enough for any input a test or a session feeds at once; beyond it the machine is looping.
constexpr int run_step_limit = 1 << 20;

[[noreturn]] void machine_fault(const char* what) {
  std::fprintf(stderr, "ps2 machine: %s\n", what);
  std::abort();
}

}  // namespace

Ps2Machine::Ps2Machine(const MachineConfig& config, kernel_interface* record)
    : config_(config),
      controller_(config.controller, config.mouse),
      record_(record != nullptr ? record : &own_record_),
      interrupts_enabled_(config.interrupts_enabled) {
  if (active_machine != nullptr) machine_fault("a second machine while one exists");
  active_machine = this;
  ps2_port_attach(this);

  // The driver's variables outlive a machine, so they are cleared here; ps2_kernel stays null
  // until start().
  ps2_kernel = nullptr;
  ps2_mouse_id = 0;
  ps2_mouse_state = 0;
  ps2_shift = 0;
  ps2_key = 0;

  record_->lapic = lapic_base;
  record_->limit_x = config.limit_x;
  record_->limit_y = config.limit_y;
  record_->set_gate = reinterpret_cast<uint64_t>(&kernel_set_gate);
  record_->route_irq = reinterpret_cast<uint64_t>(&kernel_route_irq);
  record_->idle = reinterpret_cast<uint64_t>(&kernel_idle);
}

Ps2Machine::~Ps2Machine() {
  ps2_port_attach(nullptr);
  active_machine = nullptr;
}

void Ps2Machine::start() {
  ps2_kernel = record_;
  const uint64_t start_ns = controller_.now_ns();
  ps2_init();
  // Taken before run(), so handling the interrupts left over from initialisation does not count.
  init_ns_ = controller_.now_ns() - start_ns;
  run();
}

void Ps2Machine::kernel_set_gate(uint64_t vector, uint64_t attributes, uint64_t stub) {
  Ps2Machine& machine = *active_machine;
  machine.gates_.push_back({vector, attributes, stub});
  // The call is recorded first, so a byte the hook sends can already raise an interrupt through
  // this gate at the tick below.
  if (machine.on_set_gate) machine.on_set_gate(machine.gates_.back());
  machine.controller_.tick();
  machine.latch_edges();
  machine.take_interrupts();
}

void Ps2Machine::kernel_route_irq(uint64_t vector, uint64_t redirection) {
  Ps2Machine& machine = *active_machine;
  machine.routes_.push_back({vector, redirection});
  if (machine.on_route_irq) machine.on_route_irq(machine.routes_.back());
  machine.controller_.tick();
  machine.latch_edges();
  machine.take_interrupts();
}

void Ps2Machine::kernel_idle(uint64_t) {
  machine_fault("idle called on the hosted path");
}

uint8_t Ps2Machine::in(uint16_t port) {
  if (on_port_in) on_port_in(port);
  controller_.advance(config_.port_access_ns);
  uint8_t value = floating_bus;
  if (port == port_data || port == port_status) {
    value = controller_.read(port);
  } else if (port == IntervalTimer::port_channel2 || port == IntervalTimer::port_system) {
    if (config_.interval_timer) value = timer_.read(port);
  } else {
    ++foreign_port_accesses_;
  }
  // The value was read before any handler runs, so a handler's own port reads cannot change what
  // the interrupted code gets.
  latch_edges();
  take_interrupts();
  return value;
}

void Ps2Machine::out(uint16_t port, uint8_t value) {
  controller_.advance(config_.port_access_ns);
  if (port == port_data || port == port_status) {
    controller_.write(port, value);
  } else if (port == IntervalTimer::port_channel2 || port == IntervalTimer::port_control ||
             port == IntervalTimer::port_system) {
    if (config_.interval_timer) timer_.write(port, value);
  } else {
    ++foreign_port_accesses_;
  }
  latch_edges();
  take_interrupts();
}

uint64_t Ps2Machine::cycle_counter() {
  controller_.advance(config_.counter_read_ns);
  // At the default 2 GHz, 1000 ns of machine time adds 2000 to the counter.
  return config_.counter_start + scale_ns(controller_.now_ns(), config_.counter_hz);
}

bool Ps2Machine::interrupts_disable() {
  const bool were_enabled = interrupts_enabled_;
  interrupts_enabled_ = false;
  return were_enabled;
}

void Ps2Machine::interrupts_enable() {
  interrupts_enabled_ = true;
  take_interrupts();
}

// A handler's own port accesses come back here with in_service_ set; the check keeps interrupts
// from nesting, and new edges wait in pending_.
void Ps2Machine::take_interrupts() {
  if (interrupts_enabled_ && !in_service_) deliver_pending();
}

void Ps2Machine::lapic_store(uint64_t address, uint32_t value) {
  if (address != record_->lapic + kernel_lapic_eoi_offset || value != 0) {
    ++wrong_lapic_stores_;
  } else if (in_service_) {
    // deliver() appends the entry before calling the stub and port accesses do not nest
    // interrupts, so the last entry is the one in service.
    ++interrupts_.back().end_of_interrupts;
  } else {
    ++stray_end_of_interrupts_;
  }
}

// The latest matching call wins in both searches, so a driver can replace a route or gate. The
// result points into gates_ and holds only until another gate is added.
const GateCall* Ps2Machine::gate_for(Line line) const {
  const RouteCall* route = nullptr;
  for (const RouteCall& call : routes_) {
    if (call.redirection == redirection_for(line)) route = &call;
  }
  if (route == nullptr) return nullptr;
  const GateCall* gate = nullptr;
  for (const GateCall& call : gates_) {
    if (call.vector == route->vector) gate = &call;
  }
  return gate;
}

void Ps2Machine::latch_edges() {
  for (Line line : lines) {
    // take_edges comes first so that edges of a line without a gate are used up and do not surface
    // once one is installed.
    if (controller_.take_edges(line) != 0 && gate_for(line) != nullptr) {
      pending_[static_cast<int>(line)] = true;
    }
  }
}

void Ps2Machine::deliver(const GateCall& gate) {
  if (interrupts_.size() == interrupt_record_capacity) interrupts_.pop_front();
  interrupts_.push_back({gate.vector, 0});
  ++interrupts_delivered_;
  in_service_ = true;
  reinterpret_cast<void (*)()>(gate.stub)();
  in_service_ = false;
}

bool Ps2Machine::deliver_pending() {
  bool delivered = false;
  for (Line line : lines) {
    if (pending_[static_cast<int>(line)]) {
      // Cleared before the handler runs, so an edge raised during it is kept for another delivery.
      pending_[static_cast<int>(line)] = false;
      deliver(*gate_for(line));
      delivered = true;
    }
  }
  return delivered;
}

// Each step either delivers or moves one byte. After a delivery the edges are looked at again,
// because the handler's reads may have let the next byte in. The interrupt flag is not consulted.
void Ps2Machine::run() {
  for (int step = 0; step < run_step_limit; ++step) {
    latch_edges();
    if (deliver_pending()) continue;
    // A full output buffer with no interrupt pending is a byte nobody will read: stuck.
    if (controller_.output_full() || !controller_.bytes_queued()) return;
    controller_.advance_to_next_byte();
    controller_.tick();
  }
  machine_fault("input did not settle");
}

// Goes straight to the newest gate for the vector, past the pending flags and the interrupt flag.
void Ps2Machine::interrupt(uint64_t vector) {
  const GateCall* gate = nullptr;
  for (const GateCall& call : gates_) {
    if (call.vector == vector) gate = &call;
  }
  if (gate != nullptr) deliver(*gate);
}

void Ps2Machine::key_press(Set1Key key) {
  controller_.keyboard().press(key);
  run();
}

void Ps2Machine::key_release(Set1Key key) {
  controller_.keyboard().release(key);
  run();
}

// The press is fully handled before the release is queued.
void Ps2Machine::key_tap(Set1Key key) {
  key_press(key);
  key_release(key);
}

void Ps2Machine::key_pause() {
  controller_.keyboard().pause();
  run();
}

void Ps2Machine::keyboard_bytes(std::span<const uint8_t> bytes) {
  controller_.keyboard().send_raw(bytes);
  run();
}

void Ps2Machine::mouse_move(int dx, int dy) {
  controller_.mouse().move(dx, dy);
  run();
}

void Ps2Machine::mouse_buttons(uint8_t buttons) {
  controller_.mouse().set_buttons(buttons);
  run();
}

void Ps2Machine::mouse_wheel(int steps) {
  controller_.mouse().wheel(steps);
  run();
}

void Ps2Machine::mouse_bytes(std::span<const uint8_t> bytes) {
  controller_.mouse().send_raw(bytes);
  run();
}

std::vector<uint16_t> Ps2Machine::take_keys() {
  std::vector<uint16_t> keys;
  for (size_t slot = 0; slot < std::size(record_->key_slots); ++slot) {
    // Zero marks an empty slot; clearing a slot after copying it frees it.
    if (record_->key_slots[slot] != 0) keys.push_back(record_->key_slots[slot]);
    record_->key_slots[slot] = 0;
  }
  return keys;
}

}  // namespace i8042
