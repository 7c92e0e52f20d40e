# Toolchain for the MS-DOS program: the host's g++ emitting 386 real-mode
# code (-m16; the package g++-multilib brings the 32-bit headers), optimised
# at link time (CMakeLists.txt) and linked without any library into a
# small-model MZ .EXE by platform/dos/crt/dos.ld.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -Wl,--gc-sections -Wl,--no-check-sections -Wl,--build-id=none")
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "Size first: the code must fit one 64 KiB segment")
set(TROVANE_BACKEND dos CACHE STRING "The machine the program runs on" FORCE)
# No C++ exceptions here: a raise reaches its attempt by a long jump.
set(TROVANE_EXCEPTIONS OFF CACHE BOOL "" FORCE)
# The tests run on the host; DOSBox runs this build's programs for them.
set(TROVANE_TESTS OFF CACHE BOOL "" FORCE)
