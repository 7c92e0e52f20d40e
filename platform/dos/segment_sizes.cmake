# Reads a DOS program's linker map, prints what its two segments hold and
# fails when they pass their limits: the code must fit its 64 KiB segment,
# or the smaller CODE_LIMIT where room in it is kept for what comes next,
# and the data segment (data, .bss, heap, stack) must leave the heap at
# least HEAP_NEED bytes. So no size of the DOS build needs typing anywhere.
#
#   cmake -DMAP=TROVANE.map -DNAME=TROVANE.EXE [-DHEAP_NEED=bytes]
#         [-DCODE_LIMIT=bytes] [-DEXE=TROVANE.EXE] -P segment_sizes.cmake
#
# With EXE, it also prints the conventional memory DOS must find free to
# load the program, read from its MZ header: the program segment prefix
# (256 bytes), the load module and the least memory the header asks for
# beyond it. The manuals quote that figure in whole KB.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED HEAP_NEED)
  set(HEAP_NEED 0)
endif()
set(segment 65536)
if(NOT DEFINED CODE_LIMIT OR CODE_LIMIT GREATER segment)
  set(CODE_LIMIT ${segment})
endif()

file(READ ${MAP} map)
# The value of a symbol the linker script sets, as the map lists it.
function(symbol name out)
  if(NOT map MATCHES "\n[ \t]+0x([0-9a-fA-F]+)[ \t]+${name} = ")
    message(FATAL_ERROR "${MAP}: no ${name}")
  endif()
  math(EXPR value "0x${CMAKE_MATCH_1}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

symbol(__code_size code)
symbol(__file_data_size data)
symbol(__bss_start bss_start)
symbol(__bss_end bss_end)
symbol(__stack_limit stack_limit)
symbol(__stack_top stack_top)
math(EXPR bss "${bss_end} - ${bss_start}")
math(EXPR heap "${stack_limit} - ${bss_end}")
math(EXPR stack "${stack_top} - ${stack_limit}")
message(STATUS "${NAME}: code ${code} of ${segment} bytes; data segment: "
        "data ${data}, .bss ${bss}, heap ${heap}, stack ${stack}")
if(DEFINED EXE)
  file(READ ${EXE} header LIMIT 12 HEX)
  # A little-endian word of the header at a byte offset.
  function(header_word offset out)
    math(EXPR at "${offset} * 2")
    string(SUBSTRING "${header}" ${at} 2 low)
    math(EXPR at "${at} + 2")
    string(SUBSTRING "${header}" ${at} 2 high)
    math(EXPR value "0x${high}${low}")
    set(${out} ${value} PARENT_SCOPE)
  endfunction()
  header_word(2 last_page_bytes)
  header_word(4 pages)
  header_word(8 header_paragraphs)
  header_word(10 least_beyond)
  math(EXPR file_bytes "${pages} * 512")
  if(last_page_bytes GREATER 0)
    math(EXPR file_bytes "${file_bytes} - 512 + ${last_page_bytes}")
  endif()
  math(EXPR paragraphs
       "16 + (${file_bytes} - ${header_paragraphs} * 16 + 15) / 16 + ${least_beyond}")
  math(EXPR load "${paragraphs} * 16")
  math(EXPR load_kb "(${load} + 1023) / 1024")
  message(STATUS "${NAME}: loads in ${load} bytes (${load_kb} KB) of conventional "
          "memory, ${paragraphs} paragraphs with its PSP")
endif()
set(faults)
if(code GREATER segment)
  list(APPEND faults "the code is ${code} bytes, more than one segment")
elseif(code GREATER CODE_LIMIT)
  list(APPEND faults "the code is ${code} bytes, more than the ${CODE_LIMIT} it may take")
endif()
if(heap LESS HEAP_NEED)
  list(APPEND faults "the heap is ${heap} bytes, less than the ${HEAP_NEED} a run needs")
endif()
if(faults)
  list(JOIN faults "; " text)
  message(FATAL_ERROR "${NAME}: ${text}")
endif()
