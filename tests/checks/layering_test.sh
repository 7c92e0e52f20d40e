#!/bin/sh
# The layering check on small made-up source trees: it passes a tree that
# keeps the layers and fails each fault it is there to catch.
#   layering_test.sh <source dir>
set -u
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovane-layering.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM
failures=0

# A tree that keeps the layers: a core unit over base/, a backend, pc/.
base_tree() {
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree" && cd "$scratch/tree" || exit 1
  mkdir -p base runtime lastuser platform/posix platform/pc
  printf '#include "base/text.h"\n' > base/failure.h
  : > base/text.h
  : > platform/platform.h
  printf '#include "platform/platform.h"\n' > platform/pc/cp437.h
  printf '#include "platform/pc/cp437.h"\n' > platform/posix/posix_disk.h
  printf '#include "base/failure.h"\n' > runtime/close.h
  printf '#include "runtime/close.h"\n#include "platform/platform.h"\n' > runtime/close.cc
  printf '#include "runtime/close.h"\n' > lastuser/lastuser_file.cc
}

# check <name> <pass|fail> <text the check must print, for a failure>
check() {
  output=$(cmake -DSOURCE_DIR="$scratch/tree" -P "$source_dir/tests/checks/layering.cmake" 2>&1)
  status=$?
  if [ "$2" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL $1: the check refused a tree that keeps the layers:"; echo "$output"
    failures=$((failures + 1))
  elif [ "$2" = fail ] && { [ $status -eq 0 ] || ! printf '%s' "$output" | grep -qF -- "$3"; }; then
    echo "FAIL $1: the check did not say \"$3\":"; echo "$output"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

base_tree
check "a tree that keeps the layers" pass

base_tree
printf '#include "lastuser/lastuser_file.h"\n' >> runtime/close.cc
: > lastuser/lastuser_file.h
check "an include of a folder above" fail "lastuser/ is above runtime/"

base_tree
printf '#include "platform/posix/posix_disk.h"\n' >> runtime/close.cc
check "a core source that includes a backend" fail "runtime/close.cc includes platform/posix/posix_disk.h: the core links no backend"

base_tree
printf '#include "platform/posix/posix_disk.h"\n' > lastuser/lastuser_posix_test.cc
check "a core test that includes a backend" fail "lastuser/lastuser_posix_test.cc includes platform/posix/posix_disk.h: the core links no backend"

base_tree
mkdir -p platform/sdl && : > platform/sdl/sdl_screen.h
printf '#include "platform/sdl/sdl_screen.h"\n' >> lastuser/lastuser_file.cc
check "a core source that includes a backend no list names" fail "lastuser/lastuser_file.cc includes platform/sdl/sdl_screen.h: the core links no backend"

base_tree
mkdir -p platform/sdl && : > platform/sdl/sdl_screen.h
printf '#include "platform/sdl/sdl_screen.h"\n' >> platform/posix/posix_disk.h
check "a backend that includes another" fail "a backend is no other's to use"

base_tree
printf '#include "runtime/close.h"\n' > runtime/file_errors.h
printf '#include "runtime/file_errors.h"\n' >> runtime/close.cc
check "two units that include each other" fail "runtime/close and runtime/file_errors include each other"

base_tree
printf '#include "runtime/close.h"\n' > runtime/file_errors.h
printf '#include "runtime/file_errors.h"\n' > runtime/file_errors.cc
check "a unit that uses another, one way" pass

[ $failures -eq 0 ]
