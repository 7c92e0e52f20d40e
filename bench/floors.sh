#!/usr/bin/env bash
# How near the program runs to the least its work can cost, as three ratios
# measured in one run, each against its floor measured beside it:
#
#   1. a typical run (an 8 KB log and a Lastuser file on tmpfs) against
#      starting an empty program, /bin/true, and a catch-up run of one new
#      fax on the same files;
#   2. a 256 MiB log in the page cache against `cat FILE >/dev/null` (the
#      kernel's copy of every byte) and `wc -l FILE`, with the peak
#      resident set;
#   3. the MS-DOS program on a 2 MiB log in DOSBox (cycles=fixed 100000)
#      against READ4K, a plain reader of the same file in 4 KiB blocks
#      (tests/dos/read4k.cc), both timed by the BIOS tick count inside the
#      machine, in its own time (TICKS, tests/dos/ticks.cc);
#
# then the DOS program's data and load size from its linker map.
#
# The machine may be busy: the commands of each comparison run in turns
# (bench/alternate.py) and the least time of each is kept, so that what the
# others do falls on all of them alike. The DOS figures are the emulated
# machine's time, which does not depend on the host's load.
#
# Usage: bench/floors.sh path/to/trovane path/to/build-dos [scratch]
# Goals (a non-zero exit when one is missed): typical run and its catch-up
# at most 1.3x /bin/true, 256 MiB at most 1.1x cat with a peak RSS under 8 MiB, DOS at
# most 1.5x READ4K. BENCH_ROUNDS sets the rounds of the host comparisons.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-build/trovane}")
dos_build=$(realpath "${2:-build-dos}")
scratch=${3:-${TMPDIR:-/tmp}/trovane-floors}
rounds=${BENCH_ROUNDS:-200}
# A 256 MiB round is some 0.15 s, and the least of fifty is steadier
# than of twenty on a machine that others share.
big_rounds=$((rounds / 4 > 10 ? rounds / 4 : 10))

if [ ! -x "$binary" ]; then
  echo "no trovane at $binary; build it first" >&2
  exit 1
fi
mkdir -p "$scratch"
scratch=$(realpath "$scratch")
verdict=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f ms", us / 1000 }'; }
above() { awk -v r="$1" -v g="$2" 'BEGIN { exit !(r > g) }'; }

# One block of about 1 MiB of invented reception entries; the logs repeat
# it, and end with a line of their own that the record must name.
block="$scratch/block"
if [ ! -f "$block" ]; then
  awk -v lines=12945 -v seed=7 -f "$here/make_log.awk" >"$block"
fi
last_line() {
  printf '12-31 23:59       1 pages 14400 FAXLAST.FAX  %-20s 001s RECEIVED\r\n' \
    "LAST OF $1"
}

# ---- 1. the typical run ----

tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$scratch
typical=$(mktemp -d "$tmp/trovane-typical.XXXXXX")
# The 256 MiB run's Lastuser file goes there too: the record's fsync on a
# disk would be the disk's time, not the log's (some 2 ms on this one).
big_mcmail=$(mktemp -d "$tmp/trovane-big.XXXXXX")
trap 'rm -rf "$typical" "$big_mcmail"' EXIT
mkdir -p "$typical/bgfax" "$typical/catch-up" "$typical/mcmail"
{ head -n 99 "$block"; last_line typical; } \
  >"$typical/bgfax/FAXIN.LOG"
# The catch-up run (task 02, a file of its own, and a log of its own in
# $typical/catch-up) gets one new fax in each round: the log stays the
# typical one, its first 98 lines, the fax before and the new one. The run
# reads the log and the file's records, matches the fax before and appends
# the new one.
log="$typical/catch-up/FAXIN.LOG"
cp "$typical/bgfax/FAXIN.LOG" "$log"
# The new fax is written by the timing script itself, in Python, not by a
# shell it starts, and with the log's first lines made once; and it is
# written at the start of each round, before a run of /bin/true that is not
# counted. Any step leaves the machine's caches colder for the run right
# after it (a shell's processes most, a megabyte split anew much): here it
# falls on no run that is timed, and the plain run and the catch-up each
# follow a run of the program, as in an event script. The count is kept in
# a file too, for the checks below.
next_fax="import os
n = globals().get('n', 0) + 1
if 'head' not in globals():
    head = b'\\n'.join(open('$block', 'rb').read().split(b'\\n')[:98]) + b'\\n'
prev = open('$log', 'rb').read().split(b'\\n')[-2]
new = b'12-31 23:59       1 pages 14400 FAXNEXT.FAX  %-20s 001s RECEIVED' % (b'NEXT %d' % n)
open('$log.new', 'wb').write(head + prev + b'\\n' + new + b'\\r\\n')
os.rename('$log.new', '$log')
open('$typical/count', 'w').write('%d\\n' % n)"
# Each run is told its log, by a step too small to matter.
plain_log="import os; os.environ['BGFAX'] = '$typical/bgfax'"
catch_up_log="import os; os.environ['BGFAX'] = '$typical/catch-up'"
read -r _ t_us c_us true_us < <(MCMAIL="$typical/mcmail" \
  python3 "$here/alternate.py" "$rounds" \
  -- "--before-python=$next_fax" /bin/true \
  -- "--before-python=$plain_log" "$binary" 01 \
  -- "--before-python=$catch_up_log" "$binary" --catch-up 02 \
  -- /bin/true | awk '{ print $1 }' | paste -sd' ')
typical_ratio=$(ratio "$t_us" "$true_us")
catch_up_ratio=$(ratio "$c_us" "$true_us")
printf '%-44s %10s  %s\n' "typical run (8 KB log, tmpfs)" "$(ms "$t_us")" \
  "${typical_ratio}x /bin/true ($(ms "$true_us"))"
printf '%-44s %10s  %s\n' "  a catch-up of one new fax on it" "$(ms "$c_us")" \
  "${catch_up_ratio}x /bin/true"
grep -q "LAST OF typical" "$typical/mcmail/MCMAIL1.INH" ||
  { echo "  the typical run did not append the log's last line" >&2; verdict=1; }
# Every catch-up appended its new fax, and only that: a record of each,
# the first run's too (a file without records takes the last fax).
[ "$(wc -c <"$typical/mcmail/MCMAIL2.INH")" -eq $(( $(cat "$typical/count") * 202 )) ] &&
  grep -q "NEXT $(cat "$typical/count")" "$typical/mcmail/MCMAIL2.INH" ||
  { echo "  the catch-up did not append one record for each new fax" >&2; verdict=1; }
if command -v strace >/dev/null; then
  # As timed, onto the file the first run made; then a run that makes it.
  count_calls() {
    BGFAX="$typical/bgfax" MCMAIL="$typical/mcmail" \
      strace -f -c -o "$typical/strace" "$binary" 01 </dev/null >/dev/null 2>&1 &&
      awk '/total$/ { print $(NF-2) }' "$typical/strace"
  }
  appending=$(count_calls)
  rm -f "$typical/mcmail"/*
  making=$(count_calls)
  printf '%-44s %10s\n' "  its system calls (strace -c)" \
    "${appending:-?} appending, ${making:-?} making the file"
fi
above "$typical_ratio" 1.3 && { echo "  goal: at most 1.3x" >&2; verdict=1; }
above "$catch_up_ratio" 1.3 &&
  { echo "  goal: a catch-up at most 1.3x too" >&2; verdict=1; }

# ---- 2. the 256 MiB log ----

big="$scratch/256MiB"
mkdir -p "$big"
if [ ! -f "$big/.complete" ]; then
  echo "making the 256 MiB log ..." >&2
  for ((i = 0; i < 256; i++)); do cat "$block"; done >"$big/FAXIN.LOG"
  last_line 256MiB >>"$big/FAXIN.LOG"
  touch "$big/.complete"
fi
read -r b_us c_us w_us < <(BGFAX="$big" MCMAIL="$big_mcmail" \
  python3 "$here/alternate.py" "$big_rounds" -- "$binary" 01 \
  -- cat "$big/FAXIN.LOG" -- wc -l "$big/FAXIN.LOG" | awk '{ print $1 }' |
  paste -sd' ')
grep -q "LAST OF 256MiB" "$big_mcmail/MCMAIL1.INH" ||
  { echo "  the 256 MiB run did not append the log's last line" >&2; verdict=1; }
rss=0
if [ -x /usr/bin/time ]; then
  rss=$(BGFAX="$big" MCMAIL="$big_mcmail" /usr/bin/time -f '%M' \
    "$binary" 01 </dev/null 2>&1 >/dev/null | tail -n 1)
fi
big_ratio=$(ratio "$b_us" "$c_us")
printf '%-44s %10s  %s\n' "256 MiB log (page cache)" "$(ms "$b_us")" \
  "${big_ratio}x cat ($(ms "$c_us")), $(ratio "$b_us" "$w_us")x wc -l ($(ms "$w_us"))"
printf '%-44s %10s\n' "  its peak resident set" \
  "$(awk -v k="$rss" 'BEGIN { printf "%.1f MiB", k / 1024 }')"
above "$big_ratio" 1.1 && { echo "  goal: at most 1.1x cat" >&2; verdict=1; }
[ "$rss" -lt 8192 ] || { echo "  goal: a peak resident set under 8 MiB" >&2; verdict=1; }

# ---- 3. the DOS program ----

dos_missing=
command -v dosbox >/dev/null || dos_missing="dosbox is not installed"
for program in TROVANE.EXE READ4K.EXE TICKS.EXE; do
  [ -f "$dos_build/$program" ] || dos_missing="no $dos_build/$program (make dos)"
done
if [ -n "$dos_missing" ]; then
  echo "DOS: skipped, $dos_missing"
else
  machine=$(mktemp -d "$scratch/dos.XXXXXX")
  trap 'rm -rf "$typical" "$big_mcmail" "$machine"' EXIT
  mkdir -p "$machine/c/LOG" "$machine/c/MC" "$machine/home"
  { cat "$block" "$block" | head -c 2097152; last_line 2MiB; } \
    >"$machine/c/LOG/FAXIN.LOG"
  cp "$dos_build"/{TROVANE,READ4K,TICKS}.EXE "$machine/c/"
  runs=10
  {
    printf '@echo off\r\nSET BGFAX=C:\\LOG\r\nSET MCMAIL=C:\\MC\r\n'
    printf 'TICKS > T0.TXT\r\n'
    for ((i = 0; i < runs; i++)); do printf 'TROVANE 01 > NUL\r\n'; done
    printf 'TICKS > T1.TXT\r\n'
    for ((i = 0; i < runs; i++)); do printf 'READ4K C:\\LOG\\FAXIN.LOG\r\n'; done
    printf 'TICKS > T2.TXT\r\n'
  } >"$machine/c/RUN.BAT"
  # As the DOS tests configure their machines (tests/dos/dosbox.cc).
  cat >"$machine/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=386
cycles=fixed 100000
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=true
ems=false
umb=false
keyboardlayout=none
[autoexec]
mount c "$machine/c"
c:
call RUN.BAT
exit
EOF
  (cd "$machine/home" && HOME="$machine/home" SDL_VIDEODRIVER=dummy \
    SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$machine/dosbox.conf" \
    -noconsole >/dev/null 2>&1) || true
  ticks() { tr -d '\r\n' <"$machine/c/$1" 2>/dev/null || echo 0; }
  t0=$(ticks T0.TXT) t1=$(ticks T1.TXT) t2=$(ticks T2.TXT)
  if [ "$t1" -le "$t0" ] || [ "$t2" -le "$t1" ]; then
    echo "DOS: the timing did not come out (ticks $t0 $t1 $t2)" >&2
    verdict=1
  else
    # 18.2065 ticks a second: 54.925 ms each.
    d_ms=$(awk -v t=$((t1 - t0)) -v n=$runs 'BEGIN { printf "%.0f", t * 54.925 / n }')
    r_ms=$(awk -v t=$((t2 - t1)) -v n=$runs 'BEGIN { printf "%.0f", t * 54.925 / n }')
    dos_ratio=$(ratio $((t1 - t0)) $((t2 - t1)))
    printf '%-44s %10s  %s\n' "DOS, 2 MiB log (DOSBox, 100000 cycles)" \
      "$d_ms ms" "${dos_ratio}x READ4K ($r_ms ms; ticks of 55 ms over $runs runs)"
    grep -q "LAST OF 2MiB" "$machine/c/MC/MCMAIL1.INH" ||
      { echo "  the DOS run did not append the log's last line" >&2; verdict=1; }
    above "$dos_ratio" 1.5 && { echo "  goal: at most 1.5x" >&2; verdict=1; }
  fi
fi
if [ -f "$dos_build/TROVANE.map" ] && [ -f "$dos_build/TROVANE.EXE" ]; then
  # From the linker map: the data segment from its start to the top of the
  # stack, and what DOS loads (the image) and allocates beyond it.
  sym() {
    local hex
    hex=$(awk -v s="$1" '$2 == s && $3 == "=" { print $1; exit }' \
      "$dos_build/TROVANE.map")
    echo $((${hex:-0}))
  }
  code=$(sym __code_size) top=$(sym __stack_top) limit=$(sym __stack_limit)
  heap=$(sym __heap_start) file_data=$(sym __file_data_size)
  extra=$(sym __extra_paragraphs)
  image=$(stat -c %s "$dos_build/TROVANE.EXE")
  printf '%-44s %10s\n' "DOS program: code" "$code bytes"
  printf '%-44s %10s  %s\n' "  data segment in use (data, bss, heap, stack)" \
    "$((top + 4)) bytes" "(static data and bss $heap, stack $((top + 4 - limit)))"
  printf '%-44s %10s  %s\n' "  load size (image + memory beyond)" \
    "$((image + extra * 16)) bytes" "(file $image, beyond ${extra} paragraphs; data in the file $file_data)"
fi
exit $verdict
