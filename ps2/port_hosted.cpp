/*
 * Forwards each hardware access of the hosted driver to the one attached bus; an access with none
 * attached prints to stderr and aborts.
 */
#include "port_hosted.h"

#include <cstdio>
#include <cstdlib>

#include "port.h"

namespace {

// Not owned: whoever attaches the bus keeps it alive until it is detached or replaced.
ps2_port_bus* attached_bus;

ps2_port_bus& bus() {
  if (attached_bus == nullptr) {
    std::fputs("ps2: port access with no bus attached\n", stderr);
    std::abort();
  }
  return *attached_bus;
}

}  // namespace

void ps2_port_attach(ps2_port_bus* bus) {
  attached_bus = bus;
}

uint8_t ps2_port_in(uint16_t port) {
  return bus().in(port);
}

void ps2_port_out(uint16_t port, uint8_t value) {
  bus().out(port, value);
}

void ps2_lapic_store(uint64_t address, uint32_t value) {
  bus().lapic_store(address, value);
}

uint64_t ps2_cycle_counter() {
  return bus().cycle_counter();
}

bool ps2_interrupts_disable() {
  return bus().interrupts_disable();
}

void ps2_interrupts_enable() {
  bus().interrupts_enable();
}
