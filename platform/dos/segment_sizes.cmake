# Reads a DOS program's linker map, prints what its two segments hold and
# fails when they pass their limits: the code must fit its 64 KiB segment,
# or the smaller CODE_LIMIT where room in it is kept for what comes next,
# and the data segment (data, .bss, heap, stack) must leave the heap at
# least HEAP_NEED bytes. So no size of the DOS build needs typing anywhere.
#
#   cmake -DMAP=TROVANE.map -DNAME=TROVANE.EXE [-DHEAP_NEED=bytes]
#         [-DCODE_LIMIT=bytes] -P segment_sizes.cmake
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
