#!/bin/sh
# End-to-end runs of the Windows build under Wine: the real trovane.exe on
# real files, standard input and output redirected (no console), the way a
# BBS event script runs it.
#   run.sh TROVANE.EXE HOLD_OPEN.EXE
# With TROVANE_NATIVE set to the native build's binary, the same transfer is
# run through both and their output and records must agree byte for byte.
# Exits 77 (skipped) without Wine; prints "N passed, N failed" at the end.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
exe=$(absolute "${1:?trovane.exe}")
holder=$(absolute "${2:?hold_open.exe}")

if ! command -v wine >/dev/null 2>&1; then
  echo "wine e2e: skipped, wine is not installed"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/trovane-wine-e2e.XXXXXX")
holder_pid=
mounted=
share_link=
cleanup() {
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  [ -n "$share_link" ] && rm -f "$share_link"
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

expected_record >record.bin
size=$(wc -c <record.bin)
[ "$size" -eq 202 ] || echo "warning: the expected record is $size bytes"

# run NAME STDIN [ARGUMENT]: trovane.exe with the environment given in
# front of the call, output to NAME.out; its exit code in $status.
run() {
  name=$1
  input=$2
  shift 2
  "$here/wine_exec.sh" "$exe" "$@" <"$input" >"$name.out" 2>"$name.err"
  status=$?
}

# CR and LF shown as < and >, so a report can be matched as one line.
flat() { LC_ALL=C tr '\r\n' '<>' <"$1"; }
report_regex() {
  printf '%s in module TROVANE  at address [0-9A-F]{4}:[0-9A-F]{4}<>$' "$1"
}

: >empty.in
bgfax=$work/bgfax
make_log "$bgfax"
BGFAX_W=$(windows_path "$bgfax")

# 1. A transfer into a new Lastuser file.
mkdir -p mc1
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc1") run transfer empty.in 01
if [ "$status" -ne 0 ]; then
  fail transfer "exit code $status: $(flat transfer.out)"
elif ! cmp -s record.bin mc1/MCMAIL1.INH; then
  fail transfer "the record differs: $(od -A d -c mc1/MCMAIL1.INH 2>&1 | head -20)"
elif ! grep -q 'FAX0236.FAX' transfer.out || ! grep -q 'Finished' transfer.out; then
  fail transfer "the summary is not in the output: $(flat transfer.out)"
else
  pass "transfer: a new MCMAIL1.INH holds the 202-byte record"
fi

# 2. The second run appends a second record right behind the first.
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc1") run append empty.in 11
cat record.bin record.bin >two.bin
if [ "$status" -eq 0 ] && cmp -s two.bin mc1/MCMAIL1.INH; then
  pass "append: a second run adds a second record"
else
  fail append "exit code $status, $(wc -c <mc1/MCMAIL1.INH 2>/dev/null) bytes"
fi

# 3. A file whose last of 300 bytes is 1Ah: the record replaces the mark.
mkdir -p mc2
head -c 299 /dev/zero | tr '\0' 'x' >mc2/old.bin
cp mc2/old.bin mc2/MCMAIL5.INH
printf '\032' >>mc2/MCMAIL5.INH
cat mc2/old.bin record.bin >mc2/want.bin
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc2") run eof_mark empty.in 5
if [ "$status" -eq 0 ] && cmp -s mc2/want.bin mc2/MCMAIL5.INH; then
  pass "eof mark: the record starts at offset 299, over the 1Ah"
else
  fail eof_mark "exit code $status, $(wc -c <mc2/MCMAIL5.INH 2>/dev/null) bytes"
fi

# 4. Windows names its variables without regard to case: "bgfax" and
# "mcmail" set in lower case are the program's BGFAX and MCMAIL.
mkdir -p mc3
env -u BGFAX -u MCMAIL bgfax="$BGFAX_W" mcmail="$(windows_path "$work/mc3")" \
  "$here/wine_exec.sh" "$exe" 3 <empty.in >lower.out 2>lower.err
status=$?
if [ "$status" -eq 0 ] && cmp -s record.bin mc3/MCMAIL3.INH; then
  pass "lower-case variable names: the record is written"
else
  fail lower_case "exit code $status: $(flat lower.out)"
fi

# 5. MCMAIL relative to the current directory of the current drive.
mkdir -p rel
BGFAX=$BGFAX_W MCMAIL=rel run relative empty.in 7
if [ "$status" -eq 0 ] && cmp -s record.bin rel/MCMAIL7.INH; then
  pass "relative MCMAIL: the file lies in the current directory's rel"
else
  fail relative "exit code $status: $(flat relative.out); $(ls rel)"
fi

# 6. No log in the BGFAX directory: the report alone, exit code 53; no
# Lastuser file is made.
mkdir -p mc4 nolog
BGFAX=$(windows_path "$work/nolog") MCMAIL=$(windows_path "$work/mc4") \
  run missing_log empty.in 01
if [ "$status" -eq 53 ] &&
   flat missing_log.out | grep -Eq "^<>$(report_regex 'File not found')" &&
   [ -z "$(ls mc4)" ]; then
  pass "missing log: \"File not found\", exit code 53"
else
  fail missing_log "exit code $status: $(flat missing_log.out)"
fi

# 6b. Standard error is a file, not the console: it gets one line naming
# the log and where its path came from; a successful run wrote nothing
# there.
expected_err=$(printf 'trovane: task 01: %s\\FAXIN.LOG (from BGFAX): File not found' \
  "$(windows_path "$work/nolog" | tr a-z A-Z)")
if [ "$(flat missing_log.err)" = "$expected_err<>" ] && [ ! -s transfer.err ]; then
  pass "missing log: standard error names the file, a transfer writes nothing there"
else
  fail missing_log_err "standard error: $(flat missing_log.err) / transfer: $(flat transfer.err)"
fi

# 7. The BGFAX directory does not exist: "Path not found", exit code 76.
BGFAX=$(windows_path "$work/nobgfax") MCMAIL=$(windows_path "$work/mc4") \
  run missing_bgfax empty.in 01
if [ "$status" -eq 76 ] &&
   flat missing_bgfax.out | grep -Eq "^<>$(report_regex 'Path not found')" &&
   [ -z "$(ls mc4)" ]; then
  pass "missing BGFAX directory: \"Path not found\", exit code 76"
else
  fail missing_bgfax "exit code $status: $(flat missing_bgfax.out)"
fi

# 8. The MCMAIL directory does not exist.
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/nodir") run missing_dir empty.in 01
if [ "$status" -eq 76 ] &&
   flat missing_dir.out | grep -Eq "<>$(report_regex 'Path not found')"; then
  pass "missing MCMAIL directory: \"Path not found\", exit code 76"
else
  fail missing_dir "exit code $status: $(flat missing_dir.out)"
fi

# 9. BGFAX and MCMAIL ending in a backslash, as completion leaves them: the
# one at the end is dropped and the record goes in. Two at the end name an
# empty directory, which DOS does not follow, though Windows would close it
# up.
mkdir -p mc9a
BGFAX="$BGFAX_W\\" MCMAIL="$(windows_path "$work/mc9a")\\" run trailing empty.in 01
if [ "$status" -eq 0 ] && cmp -s record.bin mc9a/MCMAIL1.INH; then
  pass "trailing backslash on BGFAX and MCMAIL: dropped, the record appended"
else
  fail trailing "exit code $status: $(flat trailing.out)"
fi
BGFAX=$BGFAX_W MCMAIL="$(windows_path "$work/mc1")\\\\" run doubled empty.in 01
if [ "$status" -eq 76 ] &&
   flat doubled.out | grep -Eq "<>$(report_regex 'Path not found')" &&
   cmp -s two.bin mc1/MCMAIL1.INH; then
  pass "two trailing backslashes: \"Path not found\", the file untouched"
else
  fail doubled "exit code $status: $(flat doubled.out)"
fi

# 10. Another Windows process holds the Lastuser file open for writing.
# milliseconds: the monotonic clock in ms, to time a run.
milliseconds() { echo $(($(date +%s%N) / 1000000)); }
# start_holder FILE RELEASE: hold_open.exe on FILE until RELEASE appears;
# returns once it holds the file (holder_pid is set), 1 when it never does.
# A start that meets the Wine server on its way out ("wine client error")
# is tried again.
start_holder() {
  rm -f "$2"
  for attempt in 1 2 3; do
    rm -f holder.out
    "$here/wine_exec.sh" "$holder" "$(windows_path "$1")" \
      "$(windows_path "$2")" 60 <empty.in >holder.out 2>holder.err &
    holder_pid=$!
    waited=0
    while ! grep -q ready holder.out 2>/dev/null && [ "$waited" -lt 600 ] &&
          kill -0 "$holder_pid" 2>/dev/null; do
      sleep 0.1
      waited=$((waited + 1))
    done
    grep -q ready holder.out && return 0
    wait "$holder_pid" 2>/dev/null
    holder_pid=
  done
  return 1
}
stop_holder() {
  touch "$1"
  wait "$holder_pid" 2>/dev/null
  holder_pid=
}

# How long a run takes here that waits for nothing (Wine's start included).
begin=$(milliseconds)
BGFAX=$(windows_path "$work/nolog") MCMAIL=$(windows_path "$work/mc4") \
  run baseline empty.in 01
baseline=$(($(milliseconds) - begin))

# 10a. The holder keeps the file: the run waits about 2 seconds for it, then
# "Permission denied", exit code 70, and the file untouched.
mkdir -p mc5
cp record.bin mc5/MCMAIL1.INH
if start_holder "$work/mc5/MCMAIL1.INH" "$work/release"; then
  begin=$(milliseconds)
  BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc5") run shared empty.in 01
  took=$(($(milliseconds) - begin))
  echo "     a busy file under Wine: exit code $status after $took ms (a run that waits for nothing: $baseline ms)"
  if [ "$status" -eq 70 ] &&
     flat shared.out | grep -Eq "<>$(report_regex 'Permission denied')" &&
     cmp -s record.bin mc5/MCMAIL1.INH &&
     [ "$took" -ge 1000 ] && [ "$took" -le $((baseline + 3000)) ]; then
    pass "file held by another process: \"Permission denied\", exit code 70 after the wait"
  else
    fail sharing "exit code $status after $took ms: $(flat shared.out)"
  fi
  # Standard error adds the system's own message for the sharing violation
  # in parentheses, on the one line; the report keeps its words.
  if flat shared.err | grep -Eq '^trovane: .*MCMAIL1\.INH .*: Permission denied \([^()<>]+\)<>$'; then
    pass "the line on standard error ends with the system's message: $(tr -d '\r\n' <shared.err | sed 's/.*Permission denied //')"
  else
    fail sharing_reason "$(flat shared.err)"
  fi
else
  fail sharing "the holding process did not start: $(cat holder.out holder.err)"
fi
stop_holder "$work/release"

# 10b. The holder lets go after half a second: the waiting run appends.
if start_holder "$work/mc5/MCMAIL1.INH" "$work/release"; then
  begin=$(milliseconds)
  BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc5") \
    "$here/wine_exec.sh" "$exe" 01 <empty.in >waited.out 2>waited.err &
  run_pid=$!
  sleep 0.5
  stop_holder "$work/release"
  wait "$run_pid"
  status=$?
  took=$(($(milliseconds) - begin))
  echo "     a file let go after 0.5 s under Wine: exit code $status after $took ms"
  cat record.bin record.bin >two5.bin
  if [ "$status" -eq 0 ] && cmp -s two5.bin mc5/MCMAIL1.INH; then
    pass "file let go within the wait: the record is appended"
  else
    fail shared_let_go "exit code $status after $took ms, $(wc -c <mc5/MCMAIL1.INH) bytes: $(flat waited.out)"
  fi
else
  fail shared_let_go "the holding process did not start: $(cat holder.out holder.err)"
  stop_holder "$work/release"
fi

# 11. A read-only Lastuser file.
mkdir -p mc6
cp record.bin mc6/MCMAIL1.INH
chmod a-w mc6/MCMAIL1.INH
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc6") run read_only empty.in 01
if [ "$status" -eq 75 ] &&
   flat read_only.out | grep -Eq "<>$(report_regex 'Path/File access error')" &&
   cmp -s record.bin mc6/MCMAIL1.INH; then
  pass "read-only Lastuser file: \"Path/File access error\", exit code 75"
else
  fail read_only "exit code $status: $(flat read_only.out)"
fi

# 11b. A full disk and no Lastuser file before: "Disk full", exit code 61,
# and the file the run made is gone again. Needs a small tmpfs (root).
mkdir -p full
if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  mounted=$work/full
  dd if=/dev/zero of=full/filler bs=4096 2>/dev/null
  # The dry run first: it asks Windows for the free clusters
  # (GetDiskFreeSpaceEx) and fails as the transfer below does.
  BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/full") run full_dry empty.in --dry-run 01
  if [ "$status" -eq 61 ] &&
     flat full_dry.out | grep -Eq "<>$(report_regex 'Disk full')" &&
     [ ! -e full/MCMAIL1.INH ]; then
    pass "full disk, dry run: \"Disk full\", exit code 61, as the transfer"
  else
    fail full_dry "exit code $status: $(flat full_dry.out)"
  fi
  BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/full") run full_disk empty.in 01
  if [ "$status" -eq 61 ] &&
     flat full_disk.out | grep -Eq "<>$(report_regex 'Disk full')" &&
     [ ! -e full/MCMAIL1.INH ]; then
    pass "full disk, no file before: \"Disk full\", exit code 61, no file left"
  else
    fail full_disk "exit code $status, left: $(ls full): $(flat full_disk.out)"
  fi
  umount "$work/full"
  mounted=
else
  echo "skip full disk: no tmpfs can be mounted here"
fi

# 12. No argument: the usage run, which takes its key from the redirected
# input and touches no file.
printf 'x' >key.in
mkdir -p mc7
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc7") run usage key.in
if [ "$status" -eq 0 ] && [ -s usage.out ] && [ -z "$(ls mc7)" ]; then
  pass "usage run: exit code 0, no file"
else
  fail usage "exit code $status: $(flat usage.out)"
fi

# 12b. --help, -h and /? are the usage run too, with the sysop's checks
# named in the frame's row 13 (empty in a run without an argument);
# --version is one line.
help_row='[ TROVANE --dry-run 01: what a run would do.  TROVANE --list 01: its records.  ]'
LC_ALL=C awk -v row="$help_row" 'NR == 13 { print row "\r"; next } { print }' usage.out >help_expected.out
# After the usage lines, what BGFAX and MCMAIL must hold.
printf '%s\r\n' '' \
  "BGFAX names the directory of FAXIN.LOG, BGFAX's reception log; MCMAIL" \
  "that of McMail's Lastuser files, MCMAILt.INH for the task's last character t." \
  'For example, with BGFAX=C:\BGFAX and MCMAIL=C:\MCMAIL, TROVANE 01 reads' \
  'C:\BGFAX\FAXIN.LOG and appends one record to C:\MCMAIL\MCMAIL1.INH.' \
  'TROVANE --catch-up 01 appends just the faxes MCMAIL1.INH does not hold yet.' \
  >>help_expected.out
for request in --help -h -? /?; do
  BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc7") run help key.in "$request"
  if [ "$status" -eq 0 ] && cmp -s help.out help_expected.out && [ -z "$(ls mc7)" ] &&
     ! cmp -s help.out usage.out; then
    pass "$request: the usage run's output, no file"
  else
    fail "help $request" "exit code $status: $(flat help.out)"
  fi
done
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc7") run version empty.in --version
if [ "$status" -eq 0 ] && flat version.out | grep -Eqx 'Trovane [0-9]+\.[0-9]+\.[0-9]+<>' &&
   [ -z "$(ls mc7)" ]; then
  pass "--version: one line with CR LF, exit code 0, no file"
else
  fail version "exit code $status: $(flat version.out)"
fi

# 13b. Runs from a batch file, as cmd runs a BBS event: cmd takes the
# redirection out of the line but leaves the blank in front of it there,
# which the C runtime's argument list does not hold. Each record goes to
# its task's file (MCMAIL1.INH, MCMAIL2.INH), not to "MCMAIL .INH", with
# errorlevel 0; "/? <NUL" is the usage run, which makes no file.
mkdir -p mc8
exe_w=$(windows_path "$exe")
{
  printf '@echo off\r\n'
  printf 'set BGFAX=%s\r\n' "$BGFAX_W"
  printf 'set MCMAIL=%s\r\n' "$(windows_path "$work/mc8")"
  printf '"%s" 01 >NUL\r\n' "$exe_w"
  printf '>levels.txt echo %%ERRORLEVEL%%\r\n'
  printf '"%s" 02 > NUL 2>NUL\r\n' "$exe_w"
  printf '>>levels.txt echo %%ERRORLEVEL%%\r\n'
  printf '"%s" /? <NUL >batch_help.out\r\n' "$exe_w"
  printf '>>levels.txt echo %%ERRORLEVEL%%\r\n'
} >events.bat
"$here/wine_exec.sh" cmd /c events.bat </dev/null >batch.out 2>&1
levels=$(LC_ALL=C tr -d '\r' <levels.txt 2>/dev/null | tr '\n' ' ')
files=$(ls mc8 | tr '\n' ' ')
if [ "$levels" = "0 0 0 " ] && [ "$files" = "MCMAIL1.INH MCMAIL2.INH " ] &&
   cmp -s record.bin mc8/MCMAIL1.INH && cmp -s record.bin mc8/MCMAIL2.INH &&
   grep -qF 'Press ENTER to continue' batch_help.out; then
  pass "batch file: 01 >NUL and 02 > NUL 2>NUL name tasks 1 and 2, /? <NUL the usage"
else
  fail batch "errorlevels '$levels', files '$files': $(flat batch.out | head -c 300)"
fi

# 14. --dry-run: what a transfer would do, every file left as it was.
# stamp FILE: its bytes' checksum and its modification time to the
# nanosecond, or "none".
stamp() {
  if [ -e "$1" ]; then
    printf '%s %s' "$(cksum <"$1")" "$(stat -c %y "$1")"
  else
    printf none
  fi
}
mkdir -p mc9 mc10
cat record.bin record.bin >mc9/MCMAIL1.INH
touch -d '2001-09-09 01:46:40' mc9/MCMAIL1.INH "$bgfax/FAXIN.LOG"
before="$(stamp mc9/MCMAIL1.INH) $(stamp "$bgfax/FAXIN.LOG") $(stamp mc9)"
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc9") run dry empty.in --dry-run 01
after="$(stamp mc9/MCMAIL1.INH) $(stamp "$bgfax/FAXIN.LOG") $(stamp mc9)"
if [ "$status" -eq 0 ] && [ "$before" = "$after" ] &&
   flat dry.out | LC_ALL=C grep -aq '<>Dry run: would append record 3 (202 bytes) to [A-Z]:\\.*\\MC9\\MCMAIL1\.INH (if no other program holds it then)<>$' &&
   LC_ALL=C grep -aq 'FAX0236.FAX' dry.out; then
  pass "--dry-run: the summary and 'would append record 3', the file and the log untouched"
else
  fail dry_run "exit code $status, $before / $after: $(flat dry.out | tail -c 200)"
fi
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc10") run dry_new empty.in --dry-run 01
if [ "$status" -eq 0 ] && [ -z "$(ls mc10)" ] &&
   flat dry_new.out | LC_ALL=C grep -aq '<>Dry run: would create [A-Z]:\\.*\\MC10\\MCMAIL1\.INH with record 1 (202 bytes)<>$'; then
  pass "--dry-run: a missing file would be created, and is not"
else
  fail dry_run_new "exit code $status, files '$(ls mc10)': $(flat dry_new.out | tail -c 200)"
fi
# Its failures are a real run's: a missing Mcmail directory, a missing log.
for case in "76 $BGFAX_W $(windows_path "$work/nothere")" \
            "53 $(windows_path "$work/nolog") $(windows_path "$work/mc10")"; do
  set -- $case
  BGFAX=$2 MCMAIL=$3 run real_fail empty.in 01
  real_status=$status
  BGFAX=$2 MCMAIL=$3 run dry_fail empty.in --dry-run 01
  if [ "$status" -eq "$1" ] && [ "$real_status" -eq "$1" ] &&
     cmp -s real_fail.out dry_fail.out && cmp -s real_fail.err dry_fail.err &&
     [ ! -e "$work/nothere" ] && [ -z "$(ls mc10)" ]; then
    pass "--dry-run fails as a transfer does: exit code $1, the same report and line"
  else
    fail dry_run_failure "exit codes $real_status and $status (want $1): $(flat dry_fail.out)"
  fi
done

# 15. --list: the records the program made, one line each; the end-of-file
# mark read as the append reads it; a file cut inside a record; none.
# The lines are the native build's, with CR LF.
listed_ok() {
  if [ -n "${TROVANE_NATIVE:-}" ] && [ -x "$TROVANE_NATIVE" ]; then
    MCMAIL=$work/mc9 LANG=C "$TROVANE_NATIVE" --list 01 </dev/null \
      >native_list.out 2>/dev/null
    LC_ALL=C tr -d '\r' <"$1" | cmp -s - native_list.out || return 1
  fi
  [ "$(LC_ALL=C tr -d '\r' <"$1" | wc -l)" -eq "$2" ] &&
    [ "$(LC_ALL=C grep -c "$(printf '\r')\$" "$1")" -eq "$2" ] &&
    grep -q '^   1  [^ ].*FAX0236.FAX' "$1"
}
MCMAIL=$(windows_path "$work/mc9") run list empty.in --list 01
if [ "$status" -eq 0 ] && listed_ok list.out 2 && [ ! -s list.err ]; then
  pass "--list: two records the program made, one line each"
else
  fail list "exit code $status: $(flat list.out) / $(flat list.err)"
fi
printf '\032' >>mc9/MCMAIL1.INH
MCMAIL=$(windows_path "$work/mc9") run list_mark empty.in --list 01
if [ "$status" -eq 0 ] && listed_ok list_mark.out 2; then
  pass "--list: an end-of-file mark ends the records, as for the append"
else
  fail list_mark "exit code $status: $(flat list_mark.out) / $(flat list_mark.err)"
fi
cat record.bin record.bin | head -c 300 >mc9/MCMAIL1.INH
MCMAIL=$(windows_path "$work/mc9") run list_cut empty.in --list 01
if [ "$status" -eq 1 ] && [ "$(LC_ALL=C tr -d '\r' <list_cut.out | wc -l)" -eq 1 ] &&
   grep -q 'MCMAIL1.INH (from MCMAIL and the task argument): the last 98 bytes are not a whole record' list_cut.err; then
  pass "--list: a file cut inside a record lists the whole one, says what is left, exit code 1"
else
  fail list_cut "exit code $status: $(flat list_cut.out) / $(flat list_cut.err)"
fi
MCMAIL=$(windows_path "$work/mc10") run list_none empty.in --list 01
if [ "$status" -eq 53 ] && [ ! -s list_none.out ] &&
   grep -q 'MCMAIL1.INH (from MCMAIL and the task argument): File not found' list_none.err; then
  pass "--list: a missing file is named, exit code 53"
else
  fail list_none "exit code $status: $(flat list_none.err)"
fi

# 16. An option the program does not know: one line on standard error,
# exit code 2, nothing written.
mkdir -p mc11
BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc11") run refused empty.in --verbose
if [ "$status" -eq 2 ] && [ -z "$(ls mc11)" ] && [ ! -s refused.out ] &&
   [ "$(flat refused.err)" = 'trovane: unknown option --verbose (trovane --help shows how to call it)<>' ]; then
  pass "--verbose: refused on one line of standard error, exit code 2, no file"
else
  fail refused "exit code $status, files '$(ls mc11)': $(flat refused.err)"
fi

# 16b. Every word that begins with "-" is an option: -v and -V print the
# version, -version and -H are refused; none of them writes a record (they
# once wrote MCMAILV.INH, MCMAILN.INH and MCMAILH.INH).
mkdir -p mc16
# dash_ok WORD: what the run of WORD left is what WORD asks for.
dash_ok() {
  [ -z "$(ls mc16)" ] || return 1
  case $1 in
    -v|-V) [ "$status" -eq 0 ] && [ ! -s dash.err ] &&
           flat dash.out | grep -Eq '^Trovane [0-9]+\.[0-9]+\.[0-9]+<?>$' ;;
    *) [ "$status" -eq 2 ] && [ ! -s dash.out ] &&
       [ "$(flat dash.err)" = "trovane: unknown option $1 (trovane --help shows how to call it)<>" ] ;;
  esac
}
for word in -v -V -version -H; do
  BGFAX=$BGFAX_W MCMAIL=$(windows_path "$work/mc16") run dash empty.in "$word"
  if dash_ok "$word"; then
    pass "$word: exit code $status, no record written"
  else
    fail "dash$word" "exit code $status, files '$(ls mc16)': $(flat dash.out) / $(flat dash.err)"
  fi
done

# 17. A log that is no file of a disk (a link to /dev/zero, a FIFO whose
# writer stays) is refused at its open, at once, with 75; nothing is made.
for kind in zero fifo; do
  mkdir -p "odd_$kind/bg" "odd_$kind/mc"
  if [ "$kind" = zero ]; then
    ln -s /dev/zero "odd_$kind/bg/FAXIN.LOG"
  else
    mkfifo "odd_$kind/bg/FAXIN.LOG"
    exec 7<>"odd_$kind/bg/FAXIN.LOG"
  fi
  # Under a time limit: a run that reads such a log never ends.
  BGFAX=$(windows_path "$work/odd_$kind/bg") MCMAIL=$(windows_path "$work/odd_$kind/mc") \
    timeout 30 "$here/wine_exec.sh" "$exe" 01 <empty.in >"odd_$kind.out" 2>"odd_$kind.err"
  status=$?
  [ "$kind" = fifo ] && exec 7>&-
  if [ "$status" -eq 75 ] && [ -z "$(ls "odd_$kind/mc")" ] &&
     flat "odd_$kind.out" | grep -Eq "$(report_regex 'Path/File access error')"; then
    pass "a log that is $kind: refused at its open with 75"
  else
    fail "odd_$kind" "exit code $status: $(flat "odd_$kind.out")"
  fi
done

# 18. --catch-up: the runs a BBS event would make for each kind of file and
# log, the log copied in before each. Every fax goes in once: the file
# ends with the records the case names, and with the native build's bytes
# on the same files, each run saying the same of what it did.
# fax N [DATE]: fax N as BGFAX logs it (date 12-19 to 12-22 by N, the
# time minute N of the day, the bytes received 40000+N), without its CR LF.
fax() {
  date=${2:-12-$(printf %02d $((19 + $1 % 4)))}
  printf '%s %02d:%02d 00:48%8d 14400 FAX%04d.FAX  %-20s %3d  Finished' \
    "$date" $(($1 / 60 % 24)) $(($1 % 60)) $((40000 + $1)) "$1" \
    "+1 212 555 $(printf %04d "$1")" $((1 + $1 % 20))
}
# faxes FROM TO [DATE]: those faxes, CR LF after each.
faxes() {
  n=$1
  while [ "$n" -le "$2" ]; do fax "$n" "${3:-}"; printf '\r\n'; n=$((n + 1)); done
}
# The run's own line, its last, with the Lastuser file's name as "@".
run_line() {
  LC_ALL=C tr -d '\r' <"$1" | tail -n 1 |
    LC_ALL=C sed 's#[A-Z]:\\[^ ]*\\MCMAIL1\.INH\( ([^)]*)\)\{0,1\}#@#g'
}
# catch_up NAME BYTES LOG...: catch-up runs in cu/NAME with FAXIN.LOG as
# each LOG file has it before the run, from cu/NAME/mc/MCMAIL1.INH as the
# case left it (none: missing); the file must end BYTES long, with the
# native build's bytes.
catch_up() {
  cu_name=$1 cu_bytes=$2
  shift 2
  cu_dir=$work/cu/$cu_name
  mkdir -p "$cu_dir/bgfax" "$cu_dir/mc" "$cu_dir/native/bgfax" "$cu_dir/native/mc"
  [ -e "$cu_dir/mc/MCMAIL1.INH" ] && cp "$cu_dir/mc/MCMAIL1.INH" "$cu_dir/native/mc/"
  cu_step=0 codes= why=
  for log in "$@"; do
    cu_step=$((cu_step + 1))
    cp "$log" "$cu_dir/bgfax/FAXIN.LOG"
    BGFAX=$(windows_path "$cu_dir/bgfax") MCMAIL=$(windows_path "$cu_dir/mc") \
      run "cu_${cu_name}_$cu_step" empty.in --catch-up 01
    codes="$codes $status"
    cp "$log" "$cu_dir/native/bgfax/FAXIN.LOG"
    BGFAX=$cu_dir/native/bgfax MCMAIL=$cu_dir/native/mc "$TROVANE_NATIVE" \
      --catch-up 01 <empty.in >"cu_${cu_name}_$cu_step.native" 2>/dev/null
    [ "$(run_line "cu_${cu_name}_$cu_step.out")" = "$(run_line "cu_${cu_name}_$cu_step.native")" ] ||
      why="$why; run $cu_step says '$(run_line "cu_${cu_name}_$cu_step.out")', natively '$(run_line "cu_${cu_name}_$cu_step.native")'"
  done
  size=$(wc -c <"$cu_dir/mc/MCMAIL1.INH" 2>/dev/null || echo none)
  [ "$size" = "$cu_bytes" ] || why="$why; $size bytes, not $cu_bytes"
  cmp -s "$cu_dir/mc/MCMAIL1.INH" "$cu_dir/native/mc/MCMAIL1.INH" ||
    why="$why; the native build's file differs"
  [ "$codes" = "$(printf ' 0%.0s' "$@")" ] || why="$why; exit codes$codes"
  if [ -z "$why" ]; then
    pass "--catch-up, $cu_name: $size bytes, the native build's"
  else
    fail "catch_up_$cu_name" "${why#; }"
  fi
}
# plain_record DIR LINE: a plain native run's record of LINE appended to
# DIR/MCMAIL1.INH.
plain_record() {
  mkdir -p "$work/cu/plain"
  printf 'first\r\n%s\r\n' "$2" >"$work/cu/plain/FAXIN.LOG"
  BGFAX=$work/cu/plain MCMAIL=$1 "$TROVANE_NATIVE" 01 <empty.in >/dev/null 2>&1
}
if [ -n "${TROVANE_NATIVE:-}" ] && [ -x "$TROVANE_NATIVE" ]; then
  mkdir -p cu/logs
  faxes 0 1 >cu/logs/b1; faxes 0 2 >cu/logs/b2; faxes 0 4 >cu/logs/b4
  faxes 0 9 >cu/logs/b9; faxes 0 3 >cu/logs/f3
  # Bursts of one, two and five faxes, then none: faxes 1 to 9 once each.
  catch_up bursts $((9 * 202)) cu/logs/b1 cu/logs/b2 cu/logs/b4 cu/logs/b9 \
    cu/logs/b9
  # A rotated log, of three new faxes and of one: no record matches, the
  # faxes later than the newest record go in (all of 01-01, a date never
  # after today, so that their years are today's).
  for case in rotated3 rotated1; do
    mkdir -p "cu/$case/mc"
    plain_record "$work/cu/$case/mc" "$(fax 600 01-01)"
    plain_record "$work/cu/$case/mc" "$(fax 601 01-01)"
  done
  faxes 605 607 01-01 >cu/logs/r3
  faxes 700 700 01-01 >cu/logs/r1
  faxes 500 500 01-01 >cu/logs/r0
  catch_up rotated3 $((5 * 202)) cu/logs/r3
  catch_up rotated1 $((3 * 202)) cu/logs/r1 cu/logs/r0
  # Callers' records after the last fax: the faxes after that fax.
  mkdir -p cu/callers/mc
  head -c 404 cu/bursts/mc/MCMAIL1.INH >cu/callers/mc/MCMAIL1.INH
  caller=$(printf '%-45s%-26sSysop' '01-01 10:00' 'Joe Caller')
  plain_record "$work/cu/callers/mc" "$caller"
  plain_record "$work/cu/callers/mc" "$caller"
  catch_up callers $((5 * 202)) cu/logs/f3
  # An empty file: the log's last fax only.
  mkdir -p cu/empty/mc
  : >cu/empty/mc/MCMAIL1.INH
  catch_up empty 202 cu/logs/f3
  # A file cut inside a record: after its whole records (fax 1), faxes 2
  # and 3 after the piece.
  mkdir -p cu/cut/mc
  head -c 300 cu/bursts/mc/MCMAIL1.INH >cu/cut/mc/MCMAIL1.INH
  catch_up cut $((300 + 2 * 202)) cu/logs/f3
  # Blank lines are no faxes.
  mkdir -p cu/blank/mc
  head -c 202 cu/bursts/mc/MCMAIL1.INH >cu/blank/mc/MCMAIL1.INH
  printf '\r\n%s\r\n   \r\n%s\r\n\r\n%s\r\n \r\n%s\r\n\r\n' "$(fax 0)" \
    "$(fax 1)" "$(fax 2)" "$(fax 3)" >cu/logs/blank
  catch_up blank $((3 * 202)) cu/logs/blank
fi

# 13. The same transfer on the native build gives the same bytes.
if [ -n "${TROVANE_NATIVE:-}" ] && [ -x "$TROVANE_NATIVE" ]; then
  mkdir -p native
  BGFAX=$bgfax MCMAIL=$work/native "$TROVANE_NATIVE" 01 <empty.in \
    >native.out 2>/dev/null
  if cmp -s native.out transfer.out && cmp -s record.bin native/MCMAIL1.INH; then
    pass "native and Windows builds agree on a transfer's output and record"
  else
    fail native "the outputs differ: native $(flat native.out) / windows $(flat transfer.out)"
  fi
  "$TROVANE_NATIVE" <key.in >native_usage.out 2>/dev/null
  if cmp -s native_usage.out usage.out; then
    pass "native and Windows builds agree on the usage run's output"
  else
    fail native_usage "native $(flat native_usage.out) / windows $(flat usage.out)"
  fi
fi

# 18. Network paths as Windows takes them: a share (\\server\share), the
# same with slashes, and the paths Windows hands on as they stand
# (\\?\Z:\..., \\?\UNC\server\share\...). Wine serves a share
# \\localhost\NAME from its prefix's dosdevices/unc/localhost/NAME, a link
# into the scratch directory here (in the test's own prefix, removed at
# the end). The file name the program joins keeps the DOS rules.
prefix=${TROVANE_WINEPREFIX:-${TMPDIR:-/tmp}/trovane-wine-$(id -u)}
share=trv$$
if [ -d "$prefix/dosdevices" ]; then
  mkdir -p "$prefix/dosdevices/unc/localhost"
  share_link=$prefix/dosdevices/unc/localhost/$share
  ln -s "$work" "$share_link"
  for form in "\\\\localhost\\$share\\unc_a" "//localhost/$share/unc_b" \
              "\\\\?\\UNC\\localhost\\$share\\unc_c" \
              "\\\\?\\$(windows_path "$work/unc_d")"; do
    dir=$(printf '%s' "$form" | sed 's/.*[\\/]//')
    case $dir in
      unc_a) label='a share, \\\\localhost\\NAME' ;;
      unc_b) label='a share written with slashes' ;;
      unc_c) label='a literal share path, \\\\?\\UNC\\...' ;;
      *) label='a literal drive path, \\\\?\\Z:\\...' ;;
    esac
    mkdir -p "$dir"
    BGFAX="\\\\localhost\\$share\\bgfax" MCMAIL=$form run "$dir" empty.in 01
    transferred=$status
    BGFAX="\\\\localhost\\$share\\bgfax" MCMAIL=$form run "${dir}_dry" empty.in --dry-run 01
    if [ "$transferred" -eq 0 ] && [ "$status" -eq 0 ] &&
       cmp -s record.bin "$dir/MCMAIL1.INH" &&
       grep -q 'Dry run: would append record 2' "${dir}_dry.out"; then
      pass "$label: the record is in, and a dry run finds it"
    else
      fail "$label" "exit codes $transferred, $status: $(flat "$dir.out") $(cat "$dir.err") / $(flat "${dir}_dry.out")"
    fi
  done
  # A missing folder on the share: 76, as on a drive, the path named as
  # Windows takes it.
  BGFAX="\\\\localhost\\$share\\bgfax" MCMAIL="\\\\localhost\\$share\\nowhere" run unc_missing empty.in 01
  if [ "$status" -eq 76 ] &&
     grep -q "LOCALHOST.$(printf '%s' "$share" | tr a-z A-Z).NOWHERE.MCMAIL1.INH" unc_missing.err; then
    pass "a missing folder on a share: 76, the share named"
  else
    fail unc_missing "exit code $status: $(cat unc_missing.err)"
  fi
  # The file name the program joins keeps the DOS rules: a wildcard in it
  # is refused with 64 behind a share as on a drive.
  BGFAX="\\\\localhost\\$share\\bgfax" MCMAIL="\\\\localhost\\$share\\unc_a" run unc_name empty.in '*'
  if [ "$status" -eq 64 ]; then
    pass "a bad file name behind a share: 64"
  else
    fail unc_name "exit code $status: $(cat unc_name.err)"
  fi
else
  fail "network paths" "no Wine prefix at $prefix"
fi

summary "wine e2e"
