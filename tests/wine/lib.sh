# Shared by the Wine end-to-end scripts: Windows paths, the sample log and
# the Lastuser record it gives, counting results. Sourced, not run.

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }
summary() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

absolute() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }

# Wine's drive Z: is the Unix root.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# The last line of the log, as BGFAX writes it (examples/FAXIN.LOG), and the
# Lastuser record it gives: the fields cut at columns 33, 46, 72, 18, 1 and
# 7 and stripped of up to three leading spaces are the file "FAX0236.FAX ",
# the remote ID "+1 212 555 0147     ", the notes "Finished", the bytes
# "176203", the date 12-21 and the time 14:05.
log_line='12-21 14:05 02:49  176203 14400 FAX0236.FAX  +1 212 555 0147        6  Finished'
make_log() {
  mkdir -p "$1"
  printf '%s\r\n%s\r\n' \
    '12-19 08:14 01:12   61840 14400 FAX0231.FAX  +1 555 0100            2  Finished' \
    "$log_line" >"$1/FAXIN.LOG"
}

# A text slot: the length byte, the text, spaces to 40 bytes.
slot() {
  printf "\\$(printf '%03o' ${#1})"
  printf '%s' "$1"
  printf "%$((40 - ${#1}))s" ''
}

# The year of the latest 21 December that is not after today: the year a
# record gives a fax of 12-21.
fax_year() {
  local year
  year=$(date +%Y)
  if [ "$(date +%m%d)" -lt 1221 ]; then year=$((year - 1)); fi
  echo "$year"
}

# The record of the log's last line: 13h, thirteen 00h, the slots of
# Field46, Field72, Field18 and Field33, 05h, Field7, six 00h, 0Bh, Field1,
# the year, two spaces.
expected_record() {
  printf '\023\000\000\000\000\000\000\000\000\000\000\000\000\000'
  slot '+1 212 555 0147     '
  slot 'Finished'
  slot '176203'
  slot 'FAX0236.FAX '
  printf '\005%s\000\000\000\000\000\000\013%s%s  ' '14:05' '12-21' "$(fax_year)"
}
