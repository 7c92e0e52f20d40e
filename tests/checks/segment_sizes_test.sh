#!/bin/sh
# The DOS build's segment check (platform/dos/segment_sizes.cmake) on
# made-up linker maps: it prints the sizes of one that fits and fails one
# whose code or heap passes its limit.
#   segment_sizes_test.sh <source dir>
set -u
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovane-segments.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM
failures=0

# map <code size> <.bss end> <stack limit>, in hexadecimal
map() {
  cat > "$scratch/T.map" <<MAP
.text           0x00000000     0x$1 load address 0x00000020
                0x$1                        __code_size = SIZEOF (.text)
                0x00000770                        __file_data_size = SIZEOF (.data)
                0x00000780                        __bss_start = .
                0x$2                        __bss_end = .
                0x$2                        __heap_start = __bss_end
                0x0000fffc                        __stack_top = 0xfffc
                0x$3                        __stack_limit = (__stack_top - __stack_reserve)
MAP
}

# check <name> <heap need> <pass|fail> <text the output must hold> [code limit]
check() {
  output=$(cmake -DMAP="$scratch/T.map" -DNAME=T.EXE -DHEAP_NEED="$2" \
                 ${5:+-DCODE_LIMIT="$5"} \
                 -P "$source_dir/platform/dos/segment_sizes.cmake" 2>&1)
  status=$?
  if { [ "$3" = pass ] && [ $status -ne 0 ]; } ||
     { [ "$3" = fail ] && [ $status -eq 0 ]; } ||
     ! printf '%s' "$output" | grep -qF -- "$4"; then
    echo "FAIL $1 (status $status):"; echo "$output"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

map 0000a670 00001914 0000affc
check "a program that fits" 33792 pass \
  "T.EXE: code 42608 of 65536 bytes; data segment: data 1904, .bss 4500, heap 38632, stack 20480"
map 00010010 00001914 0000affc
check "code beyond its segment" 0 fail "the code is 65552 bytes, more than one segment"
check "code beyond its segment and its limit" 0 fail \
  "the code is 65552 bytes, more than one segment" 62000
map 0000f234 00001914 0000affc
check "code within its segment but beyond its limit" 0 fail \
  "the code is 62004 bytes, more than the 62000 it may take" 62000
map 0000f230 00001914 0000affc
check "code at its limit" 0 pass "T.EXE: code 62000 of 65536 bytes" 62000
map 0000a670 00003914 0000affc
check "a heap below what a run needs" 33792 fail \
  "the heap is 30440 bytes, less than the 33792 a run needs"

# The load size from an MZ header: 122 pages with 496 bytes in the last
# (62,448 bytes), 2 header paragraphs, 2,874 paragraphs beyond: the PSP,
# 3,901 paragraphs of load module and those, 6,791 paragraphs.
printf 'MZ\360\001\172\000\000\000\002\000\072\013' >"$scratch/T.EXE"
map 0000a670 00001914 0000affc
output=$(cmake -DMAP="$scratch/T.map" -DNAME=T.EXE -DEXE="$scratch/T.EXE" \
               -P "$source_dir/platform/dos/segment_sizes.cmake" 2>&1)
if printf '%s' "$output" | grep -qF \
     "T.EXE: loads in 108656 bytes (107 KB) of conventional memory, 6791 paragraphs with its PSP"; then
  echo "ok   the load size from the header"
else
  echo "FAIL the load size from the header:"; echo "$output"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ]
