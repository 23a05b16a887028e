// The hosted build's side of the port seam: the program that plays the machine attaches a bus,
// and every port access and end-of-interrupt store of the handlers goes to it.
#pragma once

#include <stdint.h>

struct ps2_port_bus {
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  virtual void lapic_store(uint64_t address, uint32_t value) = 0;

 protected:
  ~ps2_port_bus() = default;
};

// Pass nullptr to detach. A port access with no bus attached is a fault of the host program and
// aborts.
void ps2_port_attach(ps2_port_bus* bus);
