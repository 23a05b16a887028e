// Multiboot entry of the test kernel: the loader leaves us in 32-bit protected mode with paging off.
// We build the page tables, switch to long mode and call kernel_main (magic, multiboot info).

#define MULTIBOOT_MAGIC 0x1BADB002
#define MULTIBOOT_FLAGS 0x00000003  // modules page aligned, memory information wanted

#define PAGE_PRESENT_WRITABLE 0x003
#define PAGE_LARGE 0x080
#define PAGE_UNCACHED 0x018  // cache disable and write-through: the APIC registers are device memory

#define CR0_PE 0x00000001
#define CR0_MP 0x00000002
#define CR0_EM 0x00000004
#define CR0_TS 0x00000008
#define CR0_PG 0x80000000
#define CR4_PAE 0x00000020
#define CR4_OSFXSR 0x00000200
#define CR4_OSXMMEXCPT 0x00000400
#define MSR_EFER 0xC0000080
#define EFER_LME 0x00000100

#define IO_APIC_LARGE_PAGE (0xFEC00000 >> 21)
#define LOCAL_APIC_LARGE_PAGE (0xFEE00000 >> 21)

    .section .multiboot, "a"
    .align 4
    .long MULTIBOOT_MAGIC
    .long MULTIBOOT_FLAGS
    .long -(MULTIBOOT_MAGIC + MULTIBOOT_FLAGS)

    .section .text.boot, "ax"
    .code32
    .global boot_entry
boot_entry:
    cli
    cld
    mov %eax, %ebp  // the loader's magic
    mov %ebx, %esi  // the multiboot information

    // The page tables and the stack live in .bss; clear it before using either.
    mov $__bss_start, %edi
    mov $__bss_end, %ecx
    sub %edi, %ecx
    shr $2, %ecx
    xor %eax, %eax
    rep stosl

    // Identity map of the low 4 GiB with 2 MiB pages: four directories of 512 entries.
    mov $page_directories, %edi
    xor %ecx, %ecx
1:  mov %ecx, %eax
    shl $21, %eax
    or $(PAGE_PRESENT_WRITABLE | PAGE_LARGE), %eax
    mov %eax, (%edi, %ecx, 8)
    inc %ecx
    cmp $2048, %ecx
    jne 1b
    orl $PAGE_UNCACHED, page_directories + IO_APIC_LARGE_PAGE * 8
    orl $PAGE_UNCACHED, page_directories + LOCAL_APIC_LARGE_PAGE * 8

    mov $low_directory_pointers, %edi
    xor %ecx, %ecx
2:  mov %ecx, %eax
    shl $12, %eax
    add $(page_directories + PAGE_PRESENT_WRITABLE), %eax
    mov %eax, (%edi, %ecx, 8)
    inc %ecx
    cmp $4, %ecx
    jne 2b

    // The last page of the address space, 0xFFFFFFFFFFFFF000, is the driver's register save area.
    movl $(low_directory_pointers + PAGE_PRESENT_WRITABLE), top_level
    movl $(high_directory_pointers + PAGE_PRESENT_WRITABLE), top_level + 511 * 8
    movl $(high_directory + PAGE_PRESENT_WRITABLE), high_directory_pointers + 511 * 8
    movl $(high_table + PAGE_PRESENT_WRITABLE), high_directory + 511 * 8
    movl $(save_area_page + PAGE_PRESENT_WRITABLE), high_table + 511 * 8

    mov $top_level, %eax
    mov %eax, %cr3
    mov %cr4, %eax
    or $(CR4_PAE | CR4_OSFXSR | CR4_OSXMMEXCPT), %eax
    mov %eax, %cr4
    mov $MSR_EFER, %ecx
    rdmsr
    or $EFER_LME, %eax
    wrmsr
    mov %cr0, %eax
    and $~(CR0_EM | CR0_TS), %eax
    or $(CR0_PG | CR0_PE | CR0_MP), %eax
    mov %eax, %cr0

    lgdt gdt_pointer
    ljmp $0x08, $long_mode_entry

    .code64
long_mode_entry:
    mov $0x10, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    mov %ax, %fs
    mov %ax, %gs
    mov $kernel_stack_top, %rsp
    mov %ebp, %edi
    mov %esi, %esi
    call kernel_main
3:  cli
    hlt
    jmp 3b

    .section .rodata
    .align 16
gdt:
    .quad 0
    .quad 0x00AF9A000000FFFF  // 0x08: 64-bit code, ring 0
    .quad 0x00CF92000000FFFF  // 0x10: data
gdt_end:
gdt_pointer:
    .word gdt_end - gdt - 1
    .long gdt

    .section .bss
    .align 4096
top_level:
    .skip 4096
low_directory_pointers:
    .skip 4096
page_directories:
    .skip 4 * 4096
high_directory_pointers:
    .skip 4096
high_directory:
    .skip 4096
high_table:
    .skip 4096
save_area_page:
    .skip 4096
    .align 16
    .skip 65536
kernel_stack_top:

    .section .note.GNU-stack, "", @progbits
