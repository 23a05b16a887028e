// The driver image's entry point and its two interrupt entry stubs.

// Offset of `idle` in the kernel interface record (asserted in kernel_interface.h).
#define KERNEL_INTERFACE_IDLE 384

// The one x87/SSE save area both stubs share. Sharing is sound only because the handlers touch
// no x87/SSE state: an interrupt that nests in a stub's epilogue then saves and restores exactly
// what the outer stub saved.
#define PS2_SAVE_AREA 0xFFFFFFFFFFFFF000

  .text

  .globl ps2_entry
  .type ps2_entry, @function
ps2_entry:
  movq %rdi, ps2_kernel(%rip)
  // The kernel's stack alignment at the entry is unknown; this frame never returns.
  andq $-16, %rsp
  call ps2_init
  // Whether or not initialisation got through, the processor belongs to the kernel from now on.
1:
  movq ps2_kernel(%rip), %rax
  movq $-1, %rdi
  call *KERNEL_INTERFACE_IDLE(%rax)
  jmp 1b
  .size ps2_entry, . - ps2_entry

// The interrupt frame (40 bytes, pushed onto a 16-byte aligned stack) and the fifteen registers
// (120 bytes) leave the stack 16-byte aligned for the call, as the handlers expect.
.macro PS2_STUB name, handler
  .globl \name
  .type \name, @function
\name:
  cld
  pushq %rax
  pushq %rbx
  pushq %rcx
  pushq %rdx
  pushq %rsi
  pushq %rdi
  pushq %rbp
  pushq %r8
  pushq %r9
  pushq %r10
  pushq %r11
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  fxsave64 PS2_SAVE_AREA
  call \handler
  fxrstor64 PS2_SAVE_AREA
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %r11
  popq %r10
  popq %r9
  popq %r8
  popq %rbp
  popq %rdi
  popq %rsi
  popq %rdx
  popq %rcx
  popq %rbx
  popq %rax
  iretq
  .size \name, . - \name
.endm

  PS2_STUB ps2_mouse_stub, ps2_mouse_handler
  PS2_STUB ps2_keyboard_stub, ps2_keyboard_handler

  .section .note.GNU-stack, "", @progbits
