// The real driver handlers on a simulated machine: a kernel interface record, fake kernel
// functions that record what the driver asks of the kernel, the simulated controller and
// interval timer behind the port seam, a processor's time-stamp counter and interrupt flag, and
// interrupt delivery as edge-triggered I/O APIC lines would do it.
//
// Time is simulated, in nanoseconds: every port access of the driver takes port_access_ns and
// every read of the counter counter_read_ns, so any wait of the driver moves the clock, and the
// devices' delays are counted in the same time. A routed line's interrupt is delivered as soon as
// its edge is seen, between two port accesses of the driver, unless the processor's interrupts
// are off or an interrupt is in service.
//
// The driver image's ps2_entry stores the record, runs ps2_init and then gives the processor to
// the kernel's idle for ever. A host cannot give its thread away, so start() does the first two
// steps itself, and the idle loop's place is taken by the caller's input calls: each one feeds
// bytes to the controller and delivers every interrupt they raise, calling the installed stubs.
//
// The driver's variables are process-wide, so one machine exists at a time; constructing it
// loads the driver afresh (all its variables 0). Not thread-safe: use it from one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "controller.h"
#include "interval_timer.h"
#include "ps2/kernel_interface.h"
#include "ps2/port_hosted.h"
#include "ps2_mouse.h"
#include "set1_keyboard.h"

namespace i8042 {

struct MachineConfig {
  ControllerConfig controller;
  MouseConfig mouse;
  uint16_t limit_x = 1024;
  uint16_t limit_y = 768;
  // How fast the simulated processor is: what a port access costs, and the counter's rate.
  uint64_t port_access_ns = 1000;  // an ISA-speed port
  uint64_t counter_read_ns = 20;
  uint64_t counter_hz = 2'000'000'000;
  uint64_t counter_start = 0;  // the counter's value at time 0
  // The kernel may call the driver's entry with the processor's interrupts on.
  bool interrupts_enabled = true;
  // Without it the timer's ports float, reading 0xFF, as on a board that lacks one.
  bool interval_timer = true;
};

struct GateCall {
  uint64_t vector;
  uint64_t attributes;
  uint64_t stub;
  friend bool operator==(const GateCall&, const GateCall&) = default;
};

struct RouteCall {
  uint64_t vector;
  uint64_t redirection;
  friend bool operator==(const RouteCall&, const RouteCall&) = default;
};

struct Interrupt {
  uint64_t vector;
  uint32_t end_of_interrupts;  // correct end-of-interrupt stores made while it was in service
};

class Ps2Machine final : private ps2_port_bus {
 public:
  static constexpr uint64_t lapic_base = 0xFEE00000;
  // The hosted machine feeds its input through here for as long as it runs, three or four
  // interrupts a mouse packet: only this many of the most recent interrupts are kept.
  static constexpr size_t interrupt_record_capacity = 4096;

  // With `record` given, the machine works on that record (for instance one in memory shared
  // with other processes) instead of its own; the limits are written into it either way.
  explicit Ps2Machine(const MachineConfig& config = {}, kernel_interface* record = nullptr);
  ~Ps2Machine();
  Ps2Machine(const Ps2Machine&) = delete;
  Ps2Machine& operator=(const Ps2Machine&) = delete;

  // ps2_kernel = the record; ps2_init (); then every interrupt held back during it is delivered.
  void start();

  // Called, when set, inside the kernel function after the call is recorded. Time passes during
  // a kernel call: the controller ticks once after the hook, so a byte sent from the hook reaches
  // the output buffer before the driver's next step.
  std::function<void(const GateCall&)> on_set_gate;
  std::function<void(const RouteCall&)> on_route_irq;
  // Called, when set, before every port read of the driver, with the port.
  std::function<void(uint16_t)> on_port_in;

  // Input: each call feeds the device and delivers the interrupts it raises until the
  // controller is quiet (or stuck with a byte whose edge nobody saw). This plays the kernel's
  // idle loop, which takes interrupts whatever flag the driver's entry left.
  void key_press(Set1Key key);
  void key_release(Set1Key key);
  void key_tap(Set1Key key);  // press, then release
  void key_pause();
  void keyboard_bytes(std::span<const uint8_t> bytes);
  void mouse_move(int dx, int dy);      // dy grows downwards, as on the screen
  void mouse_buttons(uint8_t buttons);  // Ps2Mouse::button_left | button_right | button_middle
  void mouse_wheel(int steps);
  void mouse_bytes(std::span<const uint8_t> bytes);
  void run();
  // An interrupt on `vector` with no edge behind it (spurious, or a shared line), delivered at
  // once to the gate installed for it; nothing happens when there is none.
  void interrupt(uint64_t vector);

  // The kernel's side: takes every waiting key code out of the slots, in slot order.
  std::vector<uint16_t> take_keys();

  kernel_interface& record() { return *record_; }
  Controller& controller() { return controller_; }
  const IntervalTimer& timer() const { return timer_; }
  uint64_t now_ns() const { return controller_.now_ns(); }
  // How long ps2_init took, in the machine's time.
  uint64_t init_ns() const { return init_ns_; }
  bool interrupts_enabled() const { return interrupts_enabled_; }
  // Port accesses of the driver to anything but the controller and the interval timer.
  uint32_t foreign_port_accesses() const { return foreign_port_accesses_; }
  const std::vector<GateCall>& gates() const { return gates_; }
  const std::vector<RouteCall>& routes() const { return routes_; }
  // The most recent interrupts, oldest first, and how many were delivered in all.
  const std::deque<Interrupt>& interrupts() const { return interrupts_; }
  uint64_t interrupts_delivered() const { return interrupts_delivered_; }
  // End-of-interrupt stores made with no interrupt in service.
  uint32_t stray_end_of_interrupts() const { return stray_end_of_interrupts_; }
  // Stores to the local APIC other than the value 0 to its end-of-interrupt register.
  uint32_t wrong_lapic_stores() const { return wrong_lapic_stores_; }

 private:
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  void lapic_store(uint64_t address, uint32_t value) override;
  uint64_t cycle_counter() override;
  bool interrupts_disable() override;
  void interrupts_enable() override;

  static void kernel_set_gate(uint64_t vector, uint64_t attributes, uint64_t stub);
  static void kernel_route_irq(uint64_t vector, uint64_t redirection);
  static void kernel_idle(uint64_t);

  // An edge on a line that is routed to a vector with a gate becomes pending (several edges
  // before delivery are one, as in the APIC's request register); an edge on any other line is
  // lost, as on the real machine.
  void latch_edges();
  const GateCall* gate_for(Line line) const;
  void deliver(const GateCall& gate);
  // Delivers every pending interrupt; false when there was none.
  bool deliver_pending();
  // What the processor does between two of the driver's steps outside a handler.
  void take_interrupts();

  MachineConfig config_;
  Controller controller_;
  IntervalTimer timer_{controller_.now_ns()};
  kernel_interface own_record_{};
  kernel_interface* record_;
  std::vector<GateCall> gates_;
  std::vector<RouteCall> routes_;
  std::deque<Interrupt> interrupts_;
  uint64_t interrupts_delivered_ = 0;
  bool pending_[2] = {};
  bool in_service_ = false;  // the last entry of interrupts_ is being handled
  bool interrupts_enabled_;
  uint32_t foreign_port_accesses_ = 0;
  uint64_t init_ns_ = 0;
  uint32_t stray_end_of_interrupts_ = 0;
  uint32_t wrong_lapic_stores_ = 0;
};

}  // namespace i8042
