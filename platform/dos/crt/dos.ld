/* A small-model MS-DOS .EXE, written out by objcopy -O binary.
 *
 * File:    32-byte MZ header | code (<= 64 KiB) | initialised data
 * Memory:  code segment at load+2 paragraphs, offset 0
 *          data segment right after the code, offset 0: .rodata,
 *          .init_array, .data, then .bss, heap and stack up to 64 KiB.
 *
 * No relocation entries: DOS adds the load segment to the header's CS and
 * SS, and the start-up code copies SS into DS and ES. The header asks for
 * just enough memory beyond the file to fill the data segment.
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
    SHORT(__extra_paragraphs)              /* maximum memory beyond */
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

  .data : {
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
  __stack_top = 0xFFFC;
  /* The stack may grow down to here; the heap ends here. A program sets
   * its stack's size with --defsym=__stack_reserve=N; 8 KiB otherwise. */
  PROVIDE(__stack_reserve = 0x2000);
  __stack_limit = __stack_top - __stack_reserve;
  ASSERT(__bss_end + 0x1000 <= __stack_limit, "the data does not fit one segment")

  __image_size = 0x20 + __code_size + __file_data_size;
  __extra_paragraphs = (0x10000 - __file_data_size) / 16;

  /DISCARD/ : {
    *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors)
    *(.gcc_except_table*)
  }
}
