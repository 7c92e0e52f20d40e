#!/usr/bin/env bash
# Throughput and memory of trovane on fax logs of about 1 MiB, 100 MiB,
# 256 MiB and 1 GiB of 80-column lines, beside `wc -l` and `tail -n 1` on
# the same files. Every program gets the file from the page cache (one
# warm-up run each); the best wall time of BENCH_RUNS runs and the largest
# peak resident set are shown.
#
# Usage: bench/run.sh [path/to/trovane] [scratch directory]
# The logs are kept in the scratch directory and made again only when
# missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-build/trovane}")
scratch=${2:-${TMPDIR:-/tmp}/trovane-bench}
runs=${BENCH_RUNS:-5}

if [ ! -x "$binary" ]; then
  echo "no trovane at $binary; build it first (make build)" >&2
  exit 1
fi
mkdir -p "$scratch"
scratch=$(realpath "$scratch")

# ---- the logs ----

# One block of about 1 MiB of invented reception entries; the bigger logs
# repeat it. Each log ends with a line of its own, so that a wrong last
# line shows in the record.
make_log() {  # name copies
  local dir="$scratch/$1" copies=$2
  mkdir -p "$dir"
  if [ -f "$dir/FAXIN.LOG" ] && [ -f "$dir/.complete" ]; then return; fi
  rm -f "$dir/.complete"
  echo "making the $1 log ..." >&2
  : >"$dir/FAXIN.LOG"
  local i
  for ((i = 0; i < copies; i++)); do cat "$scratch/block" >>"$dir/FAXIN.LOG"; done
  printf '12-31 23:59       1 pages 14400 FAXLAST.FAX  %-20s 001s RECEIVED\r\n' \
    "LAST OF $1" >>"$dir/FAXIN.LOG"
  touch "$dir/.complete"
}

if [ ! -f "$scratch/block" ]; then
  awk -v lines=12945 -v seed=7 -f "$here/make_log.awk" >"$scratch/block"
fi
make_log 1MiB 1
make_log 100MiB 100
make_log 256MiB 256
make_log 1GiB 1024
mkdir -p "$scratch/mcmail"

# ---- measuring ----

# Runs a command once with its output thrown away; prints the wall time in
# microseconds and the peak resident set in KiB.
if [ -x /usr/bin/time ]; then
  measure() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$scratch/rss" "$@" </dev/null >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(tail -n 1 "$scratch/rss")"
  }
else
  # getrusage of the child, through Python's standard library.
  measure() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.perf_counter() - start
print(int(wall * 1e6), resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
  }
fi

# Every program runs without a terminal, trovane so that its screen is the
# invisible one in memory and nothing is drawn while it is timed, the others
# so that all pay the same for being started.
detach=()
if command -v setsid >/dev/null; then detach=(setsid -w); fi

# best wall (us) and peak RSS (KiB) of `runs` runs after one warm-up
best_of() {
  local best="" peak=0 i wall rss
  "$@" </dev/null >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    read -r wall rss < <(measure "$@")
    if [ -z "$best" ] || [ "$wall" -lt "$best" ]; then best=$wall; fi
    if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
  done
  echo "$best $peak"
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.1f MiB", kib / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

verdict=0
printf '%-8s %-10s %12s %9s %10s\n' "log" "program" "best wall" "/ wc -l" "peak RSS"
for size in 1MiB 100MiB 256MiB 1GiB; do
  log="$scratch/$size/FAXIN.LOG"
  rm -f "$scratch/mcmail"/*
  read -r t_wall t_rss < <(best_of env BGFAX="$scratch/$size" \
    MCMAIL="$scratch/mcmail" "${detach[@]}" "$binary" 01)
  # The run must have worked: the last record names the log's last line.
  if ! grep -q "LAST OF $size" "$scratch/mcmail/MCMAIL1.INH" 2>/dev/null; then
    echo "trovane did not append the last line of the $size log" >&2
    verdict=1
  fi
  read -r w_wall w_rss < <(best_of env "${detach[@]}" wc -l "$log")
  read -r l_wall l_rss < <(best_of env "${detach[@]}" tail -n 1 "$log")
  printf '%-8s %-10s %12s %9s %10s\n' "$size" trovane "$(ms "$t_wall")" \
    "$(ratio "$t_wall" "$w_wall")" "$(mib "$t_rss")"
  printf '%-8s %-10s %12s %9s %10s\n' "" "wc -l" "$(ms "$w_wall")" "1.00" \
    "$(mib "$w_rss")"
  printf '%-8s %-10s %12s %9s %10s\n' "" "tail -n 1" "$(ms "$l_wall")" \
    "$(ratio "$l_wall" "$w_wall")" "$(mib "$l_rss")"
  if [ "$t_rss" -ge 8192 ]; then
    echo "  peak resident set of trovane is 8 MiB or more" >&2
    verdict=1
  fi
  if [ "$size" = 1GiB ] && [ "$t_wall" -gt "$w_wall" ]; then
    echo "  trovane took longer than wc -l on the 1 GiB log" >&2
    verdict=1
  fi
done
echo "(tail -n 1 seeks to the end and reads only the last block: a floor, not a rival)"
exit $verdict
