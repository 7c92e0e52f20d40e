# What `make install` puts where, and the release files CPack makes of it:
#   the native build:  trovane_<version>_<arch>.deb with the program, its
#                      man page (gzip -9n), the README, the changelog
#                      (changelog.gz, as a native package has it), the
#                      copyright file and, in doc/trovane/examples, the
#                      systemd units and the watcher script, and the
#                      HylaFAX and mgetty units and hooks;
#   the Windows build: trovane_<version>_windows_dos.zip with WIN64\TROVANE.EXE,
#                      DOS\TROVANE.EXE (the MS-DOS program, when
#                      TROVANE_DOS_PROGRAM names it), README.TXT (for those
#                      who copy the programs: docs/zip-readme.txt),
#                      TROVANE.TXT (the manual for DOS and Windows users,
#                      docs/manual-dos.txt) and
#                      LICENSE.TXT, all three in CR LF.
# Installed and packaged programs are stripped (`cmake --install --strip`,
# CPACK_STRIP_FILES), without the sections Debian's strip also drops.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME trovane)
set(CPACK_PACKAGE_VENDOR "The Trovane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "append the newest fax reception to a McMail Lastuser file")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})

# The man page with the project's version in it, for both builds.
configure_file(${CMAKE_SOURCE_DIR}/trovane.1 ${CMAKE_BINARY_DIR}/trovane.1 @ONLY)

# A copy of a text file with CR LF line ends, for Windows and DOS readers,
# made when the build runs.
function(trovane_dos_text source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DTARGET=${target}
            -P ${CMAKE_SOURCE_DIR}/cmake/dos_text.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/dos_text.cmake VERBATIM)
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
  trovane_dos_text(${CMAKE_SOURCE_DIR}/docs/zip-readme.txt ${CMAKE_BINARY_DIR}/README.TXT)
  trovane_dos_text(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.TXT)
  set(dos_texts ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT)
  # The manual of the zip is written for DOS and Windows users (%BGFAX%,
  # SHARE, errorlevels, drive letters), not the Linux man page: plain
  # ASCII of at most 78 columns, with the project's version put in.
  configure_file(${CMAKE_SOURCE_DIR}/docs/manual-dos.txt
                 ${CMAKE_BINARY_DIR}/trovane.txt @ONLY)
  trovane_dos_text(${CMAKE_BINARY_DIR}/trovane.txt ${CMAKE_BINARY_DIR}/TROVANE.TXT)
  list(APPEND dos_texts ${CMAKE_BINARY_DIR}/TROVANE.TXT)
  add_custom_target(dos_texts ALL DEPENDS ${dos_texts})
  add_dependencies(trovane dos_texts)
  install(FILES ${dos_texts} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME trovane_${PROJECT_VERSION}_windows_dos)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS trovane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # What Debian's strip takes away besides the symbols: the compilers'
  # names and versions (.comment) and the bare .note section.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/trovane\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  # The package's version is the project's: the changelog's newest entry
  # must be that version's.
  file(STRINGS ${CMAKE_SOURCE_DIR}/docs/changelog newest LIMIT_COUNT 1)
  if(NOT newest MATCHES "^trovane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "docs/changelog: the newest entry is not ${PROJECT_VERSION}: ${newest}")
  endif()
  # The man page and the changelog compressed as Debian has them: gzip -9n,
  # no name or time stamp in the header, so a rebuild gives the same bytes.
  foreach(file IN ITEMS trovane.1 changelog)
    if(file STREQUAL changelog)
      set(source ${CMAKE_SOURCE_DIR}/docs/changelog)
    else()
      set(source ${CMAKE_BINARY_DIR}/${file})
    endif()
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
      COMMAND gzip -9n -c ${source} > ${CMAKE_BINARY_DIR}/${file}.gz
      DEPENDS ${source})
  endforeach()
  add_custom_target(compressed_docs ALL
    DEPENDS ${CMAKE_BINARY_DIR}/trovane.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
  add_dependencies(trovane compressed_docs)
  install(FILES ${CMAKE_BINARY_DIR}/trovane.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The README's ways of running it once per fax, as files a sysop copies
  # (Debian keeps such files in the package's doc/examples): the systemd
  # path unit and service, and the inotifywait loop; for faxes HylaFAX or
  # mgetty receive, a path unit and service for each receiver's log, and
  # each receiver's own hook (faxrcvd, new_fax). They call the program
  # where the package puts it, /usr/bin/trovane; after another install
  # (`make install PREFIX=/usr/local`) that is the one line to change.
  install(FILES ${CMAKE_SOURCE_DIR}/examples/systemd/trovane@.path
                ${CMAKE_SOURCE_DIR}/examples/systemd/trovane@.service
                ${CMAKE_SOURCE_DIR}/examples/trovane-watch
                ${CMAKE_SOURCE_DIR}/examples/systemd/trovane-hylafax@.path
                ${CMAKE_SOURCE_DIR}/examples/systemd/trovane-hylafax@.service
                ${CMAKE_SOURCE_DIR}/examples/systemd/trovane-mgetty@.path
                ${CMAKE_SOURCE_DIR}/examples/systemd/trovane-mgetty@.service
                ${CMAKE_SOURCE_DIR}/examples/hylafax-faxrcvd
                ${CMAKE_SOURCE_DIR}/examples/mgetty-new_fax
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME trovane)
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
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER
      "The Trovane developers <trovane@users.noreply.github.com>")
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
      "Lastuser record to the Lastuser file of a task (a line) of McMail,\n"
      "the FidoNet front-end mailer.")
endif()

include(CPack)
