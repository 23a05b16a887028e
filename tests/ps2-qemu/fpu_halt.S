// fpu_halt (pattern, before, after): loads a known x87/SSE state, saves it to `before`, halts with
// interrupts enabled, and saves the state found after the wake-up to `after`. Whatever ran in
// between (the driver's interrupt stubs) must have left it as it was. The caller's x87 and SSE
// control words are put back to their defaults before returning, as the calling convention wants.

    .text
    .code64
    .global fpu_halt
fpu_halt:
    movdqu 0(%rdi), %xmm0
    movdqu 16(%rdi), %xmm1
    movdqu 32(%rdi), %xmm2
    movdqu 48(%rdi), %xmm3
    movdqu 64(%rdi), %xmm4
    movdqu 80(%rdi), %xmm5
    movdqu 96(%rdi), %xmm6
    movdqu 112(%rdi), %xmm7
    movdqu 128(%rdi), %xmm8
    movdqu 144(%rdi), %xmm9
    movdqu 160(%rdi), %xmm10
    movdqu 176(%rdi), %xmm11
    movdqu 192(%rdi), %xmm12
    movdqu 208(%rdi), %xmm13
    movdqu 224(%rdi), %xmm14
    movdqu 240(%rdi), %xmm15
    fninit
    fldcw pattern_control_word(%rip)
    fld1
    fldpi
    fldl2t
    fldlg2
    ldmxcsr pattern_mxcsr(%rip)
    fxsave64 (%rsi)
    sti
    hlt
    cli
    fxsave64 (%rdx)
    fninit
    ldmxcsr default_mxcsr(%rip)
    ret

    .section .rodata
    .align 4
pattern_control_word:
    .word 0x0E7F  // round towards zero, double precision, all exceptions masked
    .align 4
pattern_mxcsr:
    .long 0xFF80  // flush to zero, round towards zero, all exceptions masked
default_mxcsr:
    .long 0x1F80

    .section .note.GNU-stack, "", @progbits
