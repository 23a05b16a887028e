/* The driver image: code, constant tables and the driver's variables, nothing else. The
   variables are built into the file (see -fno-zero-initialized-in-bss), so the image starts
   correctly even under a loader that only copies file contents. */
ENTRY(ps2_entry)

PHDRS
{
  text PT_LOAD FLAGS(5);
  rodata PT_LOAD FLAGS(4);
  data PT_LOAD FLAGS(6);
}

SECTIONS
{
  . = 0x400000;
  .text : { *(.text .text.*) } :text

  . = ALIGN(4096);
  .rodata : { *(.rodata .rodata.*) } :rodata

  . = ALIGN(4096);
  .data : { *(.data .data.*) *(.bss .bss.* COMMON) } :data

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
