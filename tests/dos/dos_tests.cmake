# The DOS program's tests: DOSBox runs the DOS build's programs
# (build-dos, `make dos`), and the results are compared with the native
# build's on the same files. Without dosbox or the DOS build every test
# ends with 77, which ctest counts as skipped.
add_executable(trovane_rtcheck ${CMAKE_SOURCE_DIR}/tests/dos/runtime_check.cc)
file(GLOB dos_test_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/dos/*_dos_test.cc)
add_executable(trovane_dos_tests ${dos_test_sources}
  ${CMAKE_SOURCE_DIR}/tests/dos/dosbox.cc
  ${CMAKE_SOURCE_DIR}/tests/dos/dos_test_main.cc
  ${CMAKE_SOURCE_DIR}/tests/e2e/tmux_harness.cc
  ${CMAKE_SOURCE_DIR}/tests/e2e/run_binary.cc
  ${CMAKE_SOURCE_DIR}/tests/e2e/host_tools.cc
  ${CMAKE_SOURCE_DIR}/tests/e2e/transfer_files.cc
  ${CMAKE_SOURCE_DIR}/tests/e2e/catch_up_files.cc
  ${CMAKE_SOURCE_DIR}/tests/support/disk_contract.cc)
target_include_directories(trovane_dos_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(trovane_dos_tests PRIVATE GTest::gtest)
set(TROVANE_DOS_BUILD_DIR ${CMAKE_SOURCE_DIR}/build-dos CACHE PATH
    "Where `make dos` put TROVANE.EXE and the test tools")
target_compile_definitions(trovane_dos_tests PRIVATE
  TROVANE_BINARY="$<TARGET_FILE:trovane>"
  TROVANE_RTCHECK="$<TARGET_FILE:trovane_rtcheck>"
  TROVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  TROVANE_DOS_BUILD_DIR="${TROVANE_DOS_BUILD_DIR}")
add_dependencies(trovane_dos_tests trovane trovane_rtcheck)
gtest_discover_tests(trovane_dos_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
  PROPERTIES LABELS e2e SKIP_RETURN_CODE 77)
