/* A small-model MS-DOS .EXE, written out by objcopy -O binary.
 *
 * File:    32-byte MZ header | code (<= 64 KiB) | initialised data
 * Memory:  code segment at load+2 paragraphs, offset 0
 *          data segment right after the code, offset 0: a word no object
 *          takes (a null pointer points there), .rodata,
 *          .init_array, .data, then .bss, heap and stack, at most 64 KiB.
 *
 * No relocation entries: DOS adds the load segment to the header's CS and
 * SS, and the start-up code copies SS into DS and ES. The header asks for
 * just enough memory beyond the file to hold the data segment up to the
 * stack's top.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Code and data are both addressed from 0, each in its own segment; the
 * file region lays them out one after the other. */
MEMORY
{
  header (r) : ORIGIN = 0, LENGTH = 0x20
  code (rx) : ORIGIN = 0, LENGTH = 0x10000
  data (rw) : ORIGIN = 0, LENGTH = 0x10000
  file (r) : ORIGIN = 0, LENGTH = 0x30000
}

SECTIONS
{
  .header : {
    SHORT(0x5A4D)                          /* "MZ" */
    SHORT(__image_size % 512)              /* bytes in the last page */
    SHORT((__image_size + 511) / 512)      /* 512-byte pages */
    SHORT(0)                               /* relocation entries */
    SHORT(2)                               /* header paragraphs */
    SHORT(__extra_paragraphs)              /* minimum memory beyond */
    SHORT(__most_paragraphs)               /* maximum memory beyond */
    SHORT(__data_paragraph)                /* SS, from the load segment */
    SHORT(__stack_top)                     /* SP */
    SHORT(0)                               /* checksum, unused */
    SHORT(_start)                          /* IP */
    SHORT(0)                               /* CS */
    SHORT(0x1C)                            /* relocation table offset */
    SHORT(0)                               /* overlay number */
    SHORT(0) SHORT(0)
  } > header AT> file

  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
    . = ALIGN(16);
  } > code AT> file
  __code_size = SIZEOF(.text);
  __data_paragraph = __code_size / 16;
  ASSERT(__code_size <= 0x10000, "the code does not fit one segment")

  /* Offset 0 of the data segment is where a null pointer points: the
   * compiled code takes an object there for none (a string's address at
   * 0 becomes a null pointer, a test of it is folded away), so its first
   * word is left unused and the first object lies at 4. Which object would
   * come first changes with the optimiser's choices. */
  .data : {
    LONG(0)
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
  } > data AT> file
  __file_data_size = SIZEOF(.data);

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  } > data
  __heap_start = __bss_end;
  /* The stack may grow down to __stack_limit, where the heap ends. A
   * program sets its stack's size with --defsym=__stack_reserve=N (8 KiB
   * otherwise) and the least heap a run needs with
   * --defsym=__heap_reserve=N; without the latter the heap takes the rest
   * of the 64 KiB segment. DOS is asked for at least the data segment up
   * to that stack's top (so a program that needs less than the whole
   * segment loads where less memory is free) and at most the whole
   * segment; the start-up code puts the stack at the top of what DOS gave,
   * and the heap has all below it. */
  PROVIDE(__stack_reserve = 0x2000);
  PROVIDE(__heap_reserve = (0xFFFC - __stack_reserve - __heap_start) & ~0xF);
  __stack_limit = __heap_start + __heap_reserve;
  __stack_top = __stack_limit + __stack_reserve;
  ASSERT(__stack_top <= 0xFFFC, "the data does not fit one segment")
  ASSERT(__bss_end + 0x1000 <= __stack_limit, "the data does not fit one segment")

  __image_size = 0x20 + __code_size + __file_data_size;
  __extra_paragraphs = (__stack_top + 4 - __file_data_size + 15) / 16;
  __most_paragraphs = (0x10000 - __file_data_size) / 16;

  /DISCARD/ : {
    *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors)
    *(.gcc_except_table*)
  }
}
