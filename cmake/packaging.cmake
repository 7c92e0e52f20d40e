# What `make install` puts where, and the release files CPack makes of it:
#   the native build:  trovane_<version>_<arch>.deb with the program, its
#                      man page, the README and the copyright file;
#   the Windows build: trovane_<version>_windows_dos.zip with WIN64\TROVANE.EXE,
#                      DOS\TROVANE.EXE (the MS-DOS program, when
#                      TROVANE_DOS_PROGRAM names it), README.TXT and
#                      LICENSE.TXT in CR LF.
# Installed and packaged programs are stripped (`cmake --install --strip`,
# CPACK_STRIP_FILES).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME trovane)
set(CPACK_PACKAGE_VENDOR "The Trovane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "append the newest fax reception to a BBS Lastuser file")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})

# A copy of a text file with CR LF line ends, for Windows and DOS readers.
function(trovane_dos_text source target)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${target} "${text}")
endfunction()

if(WIN32)
  set(TROVANE_DOS_PROGRAM "" CACHE FILEPATH
      "The MS-DOS program (build-dos/TROVANE.EXE) for the zip; empty: none")
  # One directory per system: both programs are TROVANE.EXE to DOS and
  # Windows, which do not tell names apart by case.
  install(PROGRAMS $<TARGET_FILE:trovane> DESTINATION WIN64 RENAME TROVANE.EXE)
  if(TROVANE_DOS_PROGRAM)
    install(PROGRAMS ${TROVANE_DOS_PROGRAM} DESTINATION DOS RENAME TROVANE.EXE)
  endif()
  trovane_dos_text(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/README.TXT)
  trovane_dos_text(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.TXT)
  install(FILES ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME trovane_${PROJECT_VERSION}_windows_dos)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS trovane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES trovane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian's machine-readable copyright file, made from LICENSE: the
  # license text indented by one space, empty lines as " .".
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license "${license}")
  file(WRITE ${CMAKE_BINARY_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: trovane\n\n"
       "Files: *\n"
       "Copyright: 2026 The Trovane developers\n"
       "License: MIT\n ${license}\n")
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Trovane developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION comm)
  # The C++ runtime is linked in, so the C library is all the program
  # needs: of the version its newest symbol asks for, read from the built
  # program when CPack runs (a bare machine has no dpkg-shlibdeps).
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/cpack-project.cmake CONTENT
"execute_process(COMMAND objdump -T \"$<TARGET_FILE:trovane>\"
  OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL \"GLIBC_[0-9]+\\\\.[0-9]+\" versions \"\${symbols}\")
set(newest 2.0)
foreach(version IN LISTS versions)
  string(REPLACE GLIBC_ \"\" version \"\${version}\")
  if(version VERSION_GREATER newest)
    set(newest \${version})
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"libc6 (>= \${newest})\")
")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-project.cmake)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Trovane reads the last line of BGFAX's reception log FAXIN.LOG, shows\n"
      "its fields in a framed summary on the terminal and appends them as one\n"
      "Lastuser record to the Lastuser file of a task of a Mcmail BBS.")
endif()

include(CPack)
