/* The test kernel sits at 8 MiB, above where a small static driver is likely to be linked;
   the loader refuses a driver that would overlap it. */
ENTRY(boot_entry)

SECTIONS
{
  . = 0x800000;
  __kernel_start = .;
  .text : {
    KEEP(*(.multiboot))
    *(.text.boot)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss : {
    . = ALIGN(16);
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __kernel_end = .;
  /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) }
}
