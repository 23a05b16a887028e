// The interrupt descriptor table. Every vector starts on the kernel's own stub (see vectors.S);
// set_gate replaces an entry with the driver's handler.
#pragma once

#include <stdint.h>

struct interrupt_frame {
  uint64_t r15, r14, r13, r12, r11, r10, r9, r8;
  uint64_t rbp, rdi, rsi, rdx, rcx, rbx, rax;
  uint64_t vector, error_code;
  uint64_t rip, cs, rflags, rsp, ss;
};

inline constexpr uint16_t kernel_code_selector = 0x08;
inline constexpr uint16_t interrupt_gate_attributes = 0x8e00;  // present, ring 0, interrupt gate

void idt_init();
void idt_set_gate(uint8_t vector, uint16_t attributes, uint64_t handler);

extern "C" void interrupt_dispatch(interrupt_frame* frame);
