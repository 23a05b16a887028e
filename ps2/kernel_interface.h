// The record the kernel hands to the driver at its entry. The kernel owns and fills it; the
// driver writes only the pointer fields and the key slots. The layout is shared with the kernel.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) kernel_interface {
  uint64_t lapic;  // local APIC register block; end of interrupt at +0xB0
  uint8_t reserved_8[16];
  uint8_t pointer_buttons;  // first byte of the last accepted mouse packet
  uint8_t reserved_25;
  uint16_t pointer_x;     // 0 .. limit_x - 1
  uint16_t pointer_y;     // 0 .. limit_y - 1, growing downwards
  uint16_t pointer_z;     // wheel counter, wrapping
  uint64_t pointer_hook;  // kernel function that takes over mouse bytes; 0 = none
  uint16_t key_slots[7];  // 0 = empty slot
  uint8_t reserved_54[10];
  uint16_t limit_x;
  uint16_t limit_y;
  uint8_t reserved_68[36];
  uint64_t set_gate;  // void (uint64_t vector, uint64_t attributes, uint64_t stub)
  uint8_t reserved_112[8];
  uint64_t route_irq;  // void (uint64_t vector, uint64_t redirection_index)
  uint8_t reserved_128[256];
  uint64_t idle;  // void (uint64_t), called with -1
};

static_assert(offsetof(kernel_interface, lapic) == 0);
static_assert(offsetof(kernel_interface, pointer_buttons) == 24);
static_assert(offsetof(kernel_interface, pointer_x) == 26);
static_assert(offsetof(kernel_interface, pointer_y) == 28);
static_assert(offsetof(kernel_interface, pointer_z) == 30);
static_assert(offsetof(kernel_interface, pointer_hook) == 32);
static_assert(offsetof(kernel_interface, key_slots) == 40);
static_assert(offsetof(kernel_interface, limit_x) == 64);
static_assert(offsetof(kernel_interface, limit_y) == 66);
static_assert(offsetof(kernel_interface, set_gate) == 104);
static_assert(offsetof(kernel_interface, route_irq) == 120);
static_assert(offsetof(kernel_interface, idle) == 384);
static_assert(sizeof(kernel_interface) == 392);

inline constexpr uint64_t kernel_lapic_eoi_offset = 0xB0;

using kernel_set_gate_fn = void (*)(uint64_t vector, uint64_t attributes, uint64_t stub);
using kernel_route_irq_fn = void (*)(uint64_t vector, uint64_t redirection_index);
using kernel_idle_fn = void (*)(uint64_t);
using kernel_pointer_hook_fn = void (*)();
