#!/bin/sh
# The README's ways of running trovane once per fax, taken from the README
# itself: the systemd path unit and service must pass systemd-analyze
# verify without a word, and the inotifywait loop must carry every fax
# over once, however the log is written.
#   readme_watchers_test.sh SOURCE_DIR TROVANE
# Exits 77 (skipped) without systemd-analyze or inotifywait.
set -u
readme=${1:?source dir}/README.md
trovane=${2:?trovane binary}
for tool in systemd-analyze inotifywait setsid; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/trovane-watchers.XXXXXX")
watcher=
cleanup() {
  [ -n "$watcher" ] && kill -- "-$watcher" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL $1"; failed=1; }

# The README's indented blocks that start with a comment naming a file:
# "# /etc/systemd/system/trovane@.path" and the like, or "#!/bin/sh" and
# "# trovane-watch" (not the event script before it).
awk -v dir="$work" '
  /^    # \/etc\/systemd\/system\/trovane@\.(path|service)/ {
    match($0, /trovane@\.(path|service)/)
    out = dir "/" substr($0, RSTART, RLENGTH); next }
  /^    #!\/bin\/sh$/ { shebang = 1; out = ""; next }
  shebang && /^    # trovane-watch/ {
    out = dir "/trovane-watch"; print "#!/bin/sh" > out }
  { shebang = 0 }
  out != "" && /^    / { sub(/^    /, ""); print > out; next }
  out != "" && /^$/ { print "" > out; next }
  { out = "" }' "$readme"
for file in trovane@.path trovane@.service trovane-watch; do
  [ -s "$work/$file" ] || fail "the README has no $file"
done
# The package ships them as files (examples/): the README shows the same,
# the units after the comment line that names them.
lines() { awk '{ l[NR] = $0 } END { n = NR; while (n > 0 && l[n] == "") n--
                                   for (i = 1; i <= n; i++) print l[i] }' "$1"; }
for file in systemd/trovane@.path systemd/trovane@.service trovane-watch; do
  lines "$1/examples/$file" >"$work/shipped"
  case $file in systemd/*) sed 1d "$work/shipped" >"$work/s" && mv "$work/s" "$work/shipped" ;; esac
  lines "$work/${file#systemd/}" | cmp -s - "$work/shipped" ||
    fail "the README's ${file#systemd/} is not examples/$file"
done

# systemd-analyze wants the program to exist; the units as the README has
# them otherwise.
sed "s#/usr/bin/trovane#$trovane#" "$work/trovane@.service" >"$work/s" &&
  mv "$work/s" "$work/trovane@.service"
if out=$(systemd-analyze verify --man=no "$work/trovane@01.path" \
           "$work/trovane@01.service" 2>&1) && [ -z "$out" ]; then
  echo "ok   systemd-analyze verify: trovane@01.path and trovane@01.service"
else
  fail "systemd-analyze verify: $out"
fi
grep -q '^PathModified=/bbs/bgfax/FAXIN.LOG$' "$work/trovane@.path" ||
  fail "the path unit does not watch FAXIN.LOG"
grep -q '^Unit=trovane@%i.service$' "$work/trovane@.path" ||
  fail "the path unit does not start the service"

# The loop, on directories of the test's own.
mkdir -p "$work/bgfax" "$work/mcmail"
sed -e "s#/bbs/bgfax#$work/bgfax#" -e "s#/bbs/mcmail#$work/mcmail#" \
    -e "s#/usr/bin/trovane#$trovane#" -e "s#/var/log/trovane.log#$work/err.log#" \
    "$work/trovane-watch" >"$work/watch.sh"
# Fax n as BGFAX logs it; every fax's fields differ.
fax() { printf '12-21 14:%02d 02:49  176203 14400 FAX%04d.FAX  +1 212 555 0147        6  Finished\r\n' "$1" "$1"; }
fax 1 >"$work/bgfax/FAXIN.LOG"
setsid sh "$work/watch.sh" </dev/null >/dev/null 2>&1 &
watcher=$!
sleep 1  # inotifywait sets its watch
records() { if [ -f "$work/mcmail/MCMAIL1.INH" ]; then
              MCMAIL=$work/mcmail "$trovane" --list 01 |
                grep -o 'FAX[0-9]*[.]FAX' | tr '\n' ' '; fi; }
wait_for() {
  n=0
  while [ "$(records)" != "$1" ] && [ "$n" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  sleep 0.5  # and nothing more comes
  got=$(records)
  if [ "$got" = "$1" ]; then echo "ok   inotifywait loop: $2"; else
    fail "inotifywait loop: $2: the file holds '$got', not '$1'; errors: $(cat "$work/err.log" 2>/dev/null)"
  fi
}
[ -z "$(records)" ] || fail "a record before the log was written"
fax 2 >>"$work/bgfax/FAXIN.LOG"
wait_for "FAX0002.FAX " "a fax appended to the log"
# Faxes logged back to back: each once, in order.
for n in 3 4 5; do fax "$n" >>"$work/bgfax/FAXIN.LOG"; done
wait_for "FAX0002.FAX FAX0003.FAX FAX0004.FAX FAX0005.FAX " "three faxes back to back"
# An open for writing that writes nothing adds nothing.
: >>"$work/bgfax/FAXIN.LOG"
wait_for "FAX0002.FAX FAX0003.FAX FAX0004.FAX FAX0005.FAX " "an open with no write"
# The log written anew (a new file renamed over it), of one line.
fax 6 >"$work/bgfax/new.log"
mv "$work/bgfax/new.log" "$work/bgfax/FAXIN.LOG"
wait_for "FAX0002.FAX FAX0003.FAX FAX0004.FAX FAX0005.FAX FAX0006.FAX " "a rotated log of one fax"
exit "$failed"
