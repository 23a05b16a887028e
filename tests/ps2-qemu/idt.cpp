#include "idt.h"

#include "apic.h"
#include "serial.h"
#include "vectors.h"

extern "C" char interrupt_vector_stubs[];

namespace {

constexpr uint64_t stub_size = 16;

struct __attribute__((packed)) gate_descriptor {
  uint16_t offset_low;
  uint16_t selector;
  uint16_t attributes;  // interrupt stack table index in the low byte, type and presence above
  uint16_t offset_middle;
  uint32_t offset_high;
  uint32_t reserved;
};
static_assert(sizeof(gate_descriptor) == 16);

struct __attribute__((packed)) descriptor_table_pointer {
  uint16_t limit;
  uint64_t base;
};

alignas(16) gate_descriptor idt[256];

[[noreturn]] void report_fault(const interrupt_frame& frame) {
  serial_write("fatal vector=");
  serial_write_hex(frame.vector, 2);
  serial_write(" error=");
  serial_write_hex(frame.error_code, 8);
  serial_write(" rip=");
  serial_write_hex(frame.rip, 16);
  uint64_t fault_address;
  asm volatile("mov %%cr2, %0" : "=r"(fault_address));
  serial_write(" cr2=");
  serial_write_hex(fault_address, 16);
  serial_end_line();
  fatal("unexpected interrupt");
}

}  // namespace

void idt_set_gate(uint8_t vector, uint16_t attributes, uint64_t handler) {
  gate_descriptor& gate = idt[vector];
  gate.offset_low = static_cast<uint16_t>(handler);
  gate.selector = kernel_code_selector;
  gate.attributes = attributes;
  gate.offset_middle = static_cast<uint16_t>(handler >> 16);
  gate.offset_high = static_cast<uint32_t>(handler >> 32);
  gate.reserved = 0;
}

void idt_init() {
  const auto stubs = reinterpret_cast<uint64_t>(interrupt_vector_stubs);
  for (unsigned vector = 0; vector < 256; ++vector) {
    idt_set_gate(static_cast<uint8_t>(vector), interrupt_gate_attributes,
                 stubs + vector * stub_size);
  }
  const descriptor_table_pointer pointer{sizeof(idt) - 1, reinterpret_cast<uint64_t>(idt)};
  asm volatile("lidt %0" : : "m"(pointer));
}

void interrupt_dispatch(interrupt_frame* frame) {
  const uint64_t vector = frame->vector;
  if (vector == serial_vector) {
    // The idle loop reads the received bytes; the interrupt only has to end the halt.
    local_apic_end_of_interrupt();
    return;
  }
  // Spurious interrupts of the masked 8259s and of the local APIC take no end of interrupt.
  if (vector == spurious_vector ||
      (vector >= legacy_pic_vector_base && vector < legacy_pic_vector_base + 16u)) {
    return;
  }
  report_fault(*frame);
}
