// The hosted build's side of the port seam: the program that plays the machine attaches a bus,
// and every port access, end-of-interrupt store, counter read and change of the interrupt flag
// of the driver goes to it. A wait of the driver ends only when the counter has moved far enough,
// so a bus's counter must advance as the driver reads ports and the counter.
#pragma once

#include <stdint.h>

struct ps2_port_bus {
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  virtual void lapic_store(uint64_t address, uint32_t value) = 0;
  virtual uint64_t cycle_counter() = 0;
  virtual bool interrupts_disable() = 0;  // whether they were enabled
  virtual void interrupts_enable() = 0;

 protected:
  ~ps2_port_bus() = default;
};

// Pass nullptr to detach. A port access with no bus attached is a fault of the host program and
// aborts.
void ps2_port_attach(ps2_port_bus* bus);
