// TEST DOUBLE, not the driver: a stand-in module for bringing up the test kernel before the real
// ps2 ELF exists. It installs one stub for both the mouse and the keyboard vector, in the driver's
// order, routes IRQ 12 and IRQ 1 and puts every raw byte from port 0x60 into the first empty key
// slot. It does nothing about a byte that waits when the lines are routed.

#define RECORD_LAPIC 0
#define RECORD_KEY_SLOTS 40
#define RECORD_SET_GATE 104
#define RECORD_ROUTE_IRQ 120
#define RECORD_IDLE 384

    .text
    .code64
    .global standin_entry
standin_entry:
    mov %rdi, record(%rip)
    sub $8, %rsp
    mov $0x2c, %edi
    mov $0x8f00, %esi
    lea byte_stub(%rip), %rdx
    mov record(%rip), %rax
    call *RECORD_SET_GATE(%rax)
    mov $0x2c, %edi
    mov $0x28, %esi
    mov record(%rip), %rax
    call *RECORD_ROUTE_IRQ(%rax)
    mov $0x21, %edi
    mov $0x8f00, %esi
    lea byte_stub(%rip), %rdx
    mov record(%rip), %rax
    call *RECORD_SET_GATE(%rax)
    mov $0x21, %edi
    mov $0x12, %esi
    mov record(%rip), %rax
    call *RECORD_ROUTE_IRQ(%rax)
1:  mov $-1, %rdi
    mov record(%rip), %rax
    call *RECORD_IDLE(%rax)
    jmp 1b

byte_stub:
    push %rax
    push %rcx
    push %rdx
    xor %eax, %eax
    in $0x60, %al
    or $0x100, %ax
    mov record(%rip), %rdx
    xor %ecx, %ecx
2:  cmpw $0, RECORD_KEY_SLOTS(%rdx, %rcx, 2)
    je 3f
    inc %ecx
    cmp $7, %ecx
    jne 2b
    jmp 4f
3:  mov %ax, RECORD_KEY_SLOTS(%rdx, %rcx, 2)
4:  mov RECORD_LAPIC(%rdx), %rax
    movl $0, 0xb0(%rax)
    pop %rdx
    pop %rcx
    pop %rax
    iretq

    .bss
    .align 8
record:
    .skip 8

    .section .note.GNU-stack, "", @progbits
