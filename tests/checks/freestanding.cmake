# Builds the core once more as a program without a C++ runtime would get it
# (-ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics), then
# fails when any of its objects still needs what such a machine lacks: the
# exception support of the C++ runtime, aligned new/delete, the printf
# family's formatting, or the compiler's CPU-dispatch runtime.
#
#   cmake -DBUILD_DIR=... -DTARGET=... -DOBJECT_LIST=... -DNM=... -P freestanding.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} -j 4
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT built EQUAL 0)
  message("${out}")
  message(FATAL_ERROR "the core does not build without exceptions, RTTI or a hosted library")
endif()

# Undefined symbols by what they would pull in.
set(forbidden
  "__cxa_throw|__cxa_rethrow|__cxa_allocate_exception|__cxa_begin_catch|__cxa_end_catch|__gxx_personality_v0|_Unwind_[A-Za-z]+"
  "St11align_val_t"
  "printf"
  "__cpu_model|__cpu_indicator_init|__cpu_features2")
set(reasons "exception support" "aligned new/delete" "printf-style formatting"
    "CPU-dispatch runtime")

file(STRINGS ${OBJECT_LIST} objects)
if(NOT objects)
  message(FATAL_ERROR "no objects listed in ${OBJECT_LIST}")
endif()
set(faults 0)
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} -u ${object}
    RESULT_VARIABLE read OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
  if(NOT read EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${object}: ${error}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" symbol "${line}")
    if(symbol STREQUAL "")
      continue()
    endif()
    foreach(i RANGE 3)
      list(GET forbidden ${i} pattern)
      if(symbol MATCHES "${pattern}")
        list(GET reasons ${i} reason)
        get_filename_component(name ${object} NAME)
        message("${name} needs ${symbol} (${reason})")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
list(LENGTH objects count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} host dependencies in the core")
endif()
message("${count} core objects need no C++ runtime support")
