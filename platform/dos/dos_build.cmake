# The DOS build (cmake/dos.cmake): TROVANE.EXE and the tools of the DOSBox
# tests, each optimised at link time (CMakeLists.txt), linked by crt/dos.ld
# to ELF and written out as MZ .EXE by objcopy (ld would ignore
# --gc-sections if the script asked for binary output itself).
set(dos_dir ${CMAKE_SOURCE_DIR}/platform/dos)
set(dos_crt_sources ${dos_dir}/crt/start.cc ${dos_dir}/crt/runtime.cc)
# The start-up code and the runtime are compiled to plain code, not for
# the link-time optimiser (CMakeLists.txt), which reads neither assembly
# nor the linker script nor the calls the code generator makes on its own:
# it would drop or make local what only those use, and the link would fail
# on undefined references. The entry is assembly that calls
# trovane_dos_start and sets trovane_psp_segment and trovane_stack_top
# before any C++ runs; the 64-bit divisions (__udivmoddi4 and friends)
# and mem* are called by generated code. As plain objects they keep their
# names, and --gc-sections still drops what no one calls.
set_source_files_properties(${dos_dir}/crt/start.cc PROPERTIES
  COMPILE_OPTIONS -fno-lto)
# And without loop patterns, or gcc turns the byte loops of memcmp and
# friends into calls of themselves.
set_source_files_properties(${dos_dir}/crt/runtime.cc PROPERTIES
  COMPILE_OPTIONS "-fno-lto;-fno-tree-loop-distribute-patterns")

# Links `target` (an executable of this build) as NAME.EXE, then prints
# its segments' sizes from the linker map and fails the build when they
# pass their limits (segment_sizes.cmake); HEAP_NEED is the heap a run of
# the program must have, CODE_LIMIT the most code it may take (its whole
# segment when not given).
function(trovane_dos_link target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "HEAP_NEED;CODE_LIMIT" "")
  if(NOT arg_HEAP_NEED)
    set(arg_HEAP_NEED 0)
  endif()
  if(NOT arg_CODE_LIMIT)
    set(arg_CODE_LIMIT 65536)
  endif()
  target_sources(${target} PRIVATE ${dos_crt_sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # The link runs the optimiser and the code generator over the whole
  # program, so it is given the options the compile had: the toolchain's
  # and the build type's come with CMAKE_CXX_FLAGS, which CMake passes to
  # the link as well, the rest from the target's own compile options. g++
  # takes most of them from what the objects record, but not all (the
  # function and data sections, which --gc-sections works on, are the
  # link's own), and its manual asks for the same options at both steps.
  target_link_options(${target} PRIVATE $<TARGET_PROPERTY:COMPILE_OPTIONS>
    -Wl,-T,${dos_dir}/crt/dos.ld
    -Wl,-Map,${CMAKE_BINARY_DIR}/${name}.map)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${dos_dir}/crt/dos.ld)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND objcopy -O binary $<TARGET_FILE:${target}>
            ${CMAKE_BINARY_DIR}/${name}.EXE
    COMMAND ${CMAKE_COMMAND} -DMAP=${CMAKE_BINARY_DIR}/${name}.map
            -DNAME=${name}.EXE -DHEAP_NEED=${arg_HEAP_NEED}
            -DCODE_LIMIT=${arg_CODE_LIMIT} -DEXE=${CMAKE_BINARY_DIR}/${name}.EXE
            -P ${dos_dir}/segment_sizes.cmake
    COMMENT "Writing ${name}.EXE")
endfunction()

# The run keeps its console and open files in a stack frame. Measured
# in DOSBox, a run takes up to 33 KiB of heap (the last line's store, 32
# KiB, the environment and the paths), a catch-up 5 KiB more (the keys of
# the file's last 64 records), and a little over 6 KiB of stack (the DOS
# tests stop with "Stack overflow" at 6 KiB): the least data segment is
# 38.5 KiB of heap and 7 KiB of stack above .bss, under 56 KiB in all,
# which is what DOS is asked for at least (crt/dos.ld). Where DOS
# gives more, up to the whole segment, the heap has it. The build prints
# what each segment holds at least. The program's code keeps 3.5 KiB of its
# segment free, room for what it is to do next.
trovane_dos_link(trovane TROVANE HEAP_NEED 38912 CODE_LIMIT 62000)
target_link_options(trovane PRIVATE -Wl,--defsym=__heap_reserve=0x9A00
  -Wl,--defsym=__stack_reserve=0x1C00)

# TROVANE.EXE with a stand-in for what its processor check reads from
# FLAGS (crt/start.cc), as an 8086 and a 286 give it, for the DOSBox tests
# of the refusal: DOSBox emulates a 386 or later only.
foreach(cpu 8086 286)
  add_executable(trovane_${cpu} ${CMAKE_SOURCE_DIR}/app/main.cc)
  target_link_libraries(trovane_${cpu} PRIVATE trovane_core trovane_backend)
  trovane_dos_link(trovane_${cpu} TRV${cpu} HEAP_NEED 33792)
  target_link_options(trovane_${cpu} PRIVATE
    -Wl,--defsym=__heap_reserve=0x8600 -Wl,--defsym=__stack_reserve=0x1C00)
  target_compile_definitions(trovane_${cpu} PRIVATE TROVANE_DOS_STAND_IN_${cpu})
endforeach()

# The tools of the DOSBox tests. They have no fatal stop: a failure the
# runtime raises ends them with its number (tests/dos/tool_raise.cc).
set(tool_raise ${CMAKE_SOURCE_DIR}/tests/dos/tool_raise.cc)
# READ4K and TICKS are `make bench`'s: the floor of reading a file on DOS,
# and a clock in the machine's own time.
foreach(tool scrdump keyin runtime_check critical_check critical_run disk_check read4k ticks conhook)
  string(TOUPPER ${tool} name)
  if(tool STREQUAL runtime_check)
    set(name RTCHECK)
  elseif(tool STREQUAL critical_check)
    set(name CRITCHK)
  elseif(tool STREQUAL critical_run)
    set(name CRITRUN)
  elseif(tool STREQUAL disk_check)
    set(name DISKCHK)
  endif()
  add_executable(dos_${tool} ${CMAKE_SOURCE_DIR}/tests/dos/${tool}.cc ${tool_raise})
  trovane_dos_link(dos_${tool} ${name})
endforeach()
# Built natively too; the DOSBox tests compare the two outputs.
target_compile_definitions(dos_runtime_check PRIVATE TROVANE_DOS)
# The program's own INT 24h handler, called as DOS would call it.
target_sources(dos_critical_check PRIVATE ${dos_dir}/critical_error.cc)
# The disk contract on the DOS disk itself.
target_sources(dos_disk_check PRIVATE ${dos_dir}/dos_disk.cc
  ${dos_dir}/critical_error.cc ${CMAKE_SOURCE_DIR}/tests/support/disk_contract.cc)
