/* The kernel at 1 MiB, where multiboot loaders put it; the multiboot header first, within the
   first 8 KiB of the file. The constructors' table and the end of the image are named for the
   runtime (boot_runtime.cpp). */
ENTRY(_start)
SECTIONS
{
  . = 1M;
  .text : ALIGN(4K) {
    KEEP(*(.multiboot))
    *(.text .text.*)
  }
  .rodata : ALIGN(4K) { *(.rodata .rodata.*) *(.gcc_except_table .gcc_except_table.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : ALIGN(4K) { *(.data .data.*) }
  .bss : ALIGN(4K) {
    *(COMMON)
    *(.bss .bss.*)
  }
  . = ALIGN(4K);
  __image_end = .;
  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame*) }
}
