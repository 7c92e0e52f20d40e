#!/bin/sh
# The Windows build on a console under Wine: trovane.exe in an 80x25 tmux
# pane, whose terminal Wine's console draws on and reads keys from. The
# screen is read back with capture-pane; the cursor and the exit code with
# display-message.
#   console.sh TROVANE.EXE
# With TROVANE_NATIVE set to the native build's binary, each screen is also
# drawn by it, and the two must agree cell for cell and colour for colour.
# Exits 77 (skipped) without Wine or tmux; prints "N passed, N failed".
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
exe=$(absolute "${1:?trovane.exe}")

for tool in wine tmux; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wine console: skipped, $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/trovane-wine-console.XXXXXX")
socket=trovane-wine-console-$$
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# start SCRIPT: a fresh 80x25 pane running the shell script in a clean
# environment; its exit code goes to the file status, and a silent sleep
# then keeps the pane with the program's last picture and cursor.
start() {
  tm kill-server 2>/dev/null
  n=0
  while tm has-session 2>/dev/null && [ "$n" -lt 50 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  rm -f status
  tm new-session -d -x "${pane_width:-80}" -y "${pane_height:-25}" -c "$work" \
    /usr/bin/env -i PATH="$PATH" HOME="$work" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    TERM=screen ${TROVANE_WINEPREFIX:+TROVANE_WINEPREFIX="$TROVANE_WINEPREFIX"} \
    /bin/sh -c "($1); echo \$? >'$work/status'; exec sleep 600"
}
screen() { tm capture-pane -p -e; }
cursor() { tm display-message -p '#{cursor_x},#{cursor_y},#{cursor_flag}'; }
dead() { [ -s status ]; }
exit_code() { cat status; }

# wait_for TEXT: until the screen shows it, at most 60 s (Wine's first
# start in a fresh prefix is slow).
wait_for() {
  n=0
  while ! tm capture-pane -p | grep -qF -- "$1"; do
    n=$((n + 1))
    [ "$n" -gt 600 ] && return 1
    sleep 0.1
  done
}
wait_dead() {
  n=0
  while ! dead; do
    n=$((n + 1))
    [ "$n" -gt 300 ] && return 1
    sleep 0.1
  done
}
# The screen once nothing has changed on it for a moment.
settled() {
  last=
  now=$(screen)
  while [ "$now" != "$last" ]; do
    sleep 0.3
    last=$now
    now=$(screen)
  done
  printf '%s\n' "$now"
}
row() { tm capture-pane -p | sed -n "${1}p"; }

make_log "$work/bgfax"
bgfax=$(windows_path "$work/bgfax")
expected_record >record.bin
wine_run() { printf 'env %s %s %s' "$1" "$here/wine_exec.sh" "$exe $2"; }

# 1. A transfer: the summary in rows 1 to 5, the record in the file, the
# cursor shown again at the start of the row below the closing rule.
mkdir -p mc1
start "$(wine_run "BGFAX='$bgfax' MCMAIL='$(windows_path "$work/mc1")'" 01)"
if wait_for Finished && wait_dead; then
  settled >transfer.screen
  status=$(exit_code)
  where=$(cursor)
  transfer_cursor=$where
  if [ "$status" = 0 ] && cmp -s record.bin mc1/MCMAIL1.INH &&
     row 2 | grep -qF 'FAX0236.FAX' && row 2 | grep -qF '+1 212 555 0147' &&
     row 3 | grep -qF '176203' && row 3 | grep -qF Finished &&
     row 4 | grep -qF '12-21' && row 4 | grep -qF '14:05' &&
     [ "$where" = "0,5,1" ]; then
    pass "transfer on the console: summary rows, record, cursor below the rule"
  else
    fail transfer "exit $status, cursor $where: $(tm capture-pane -p | head -6)"
  fi
else
  fail transfer "no summary: $(tm capture-pane -p | head -6)"
fi

# 2. No log: the report on row 2, the prompt on row 4, and the program
# waits for a key; then it ends with the cursor on row 5.
mkdir -p mc2
start "$(wine_run "BGFAX='$(windows_path "$work")' MCMAIL='$(windows_path "$work/mc2")'" 01)"
if wait_for 'Hit any key to return to system'; then
  sleep 1
  settled >report.screen
  if dead; then
    fail report_wait "it did not wait for a key"
  elif row 2 | grep -Eq '^File not found in module TROVANE  at address [0-9A-F]{4}:[0-9A-F]{4}$' &&
       [ -z "$(row 1)" ] && [ -z "$(row 3)" ] &&
       [ "$(row 4)" = 'Hit any key to return to system' ]; then
    tm send-keys q
    if wait_dead && [ "$(exit_code)" = 53 ] && [ "$(cursor)" = "0,4,1" ]; then
      pass "failure on the console: report, prompt, key wait, exit code 53"
    else
      fail report "exit $(exit_code), cursor $(cursor)"
    fi
  else
    fail report "rows: $(tm capture-pane -p | head -5)"
  fi
else
  fail report "no prompt: $(tm capture-pane -p | head -6)"
fi

# 3. The usage run waits for a key; a function key ends it.
start "$(wine_run '' '')"
if wait_for 'Press ENTER to continue'; then
  sleep 1
  settled >usage.screen
  usage_cursor=
  if dead; then
    fail usage "it did not wait for a key"
  else
    tm send-keys F1
    if wait_dead && [ "$(exit_code)" = 0 ]; then
      usage_cursor=$(cursor)
      pass "usage run on the console: waits, F1 ends it, exit code 0"
    else
      fail usage "exit $(exit_code) after F1"
    fi
  fi
else
  fail usage "no usage screen: $(tm capture-pane -p | head -6)"
fi

# 4. Colours: the usage screen's title rows are yellow on blue (1Eh), its
# box titles bright white on blue (1Fh), as Wine's console shows the
# attribute bits (SGR 93 and 44, then 97 on the same blue).
if [ -s usage.screen ]; then
  esc=$(printf '\033')
  if sed -n 1p usage.screen | grep -q "^${esc}\[93m${esc}\[44m\[ Trovane" &&
     sed -n 5p usage.screen | grep -q "^${esc}\[97m\[ Usage"; then
    pass "usage screen colours: 1Eh and 1Fh reach the console"
  else
    fail colours "$(sed -n '1p;5p' usage.screen | cat -v | cut -c1-60)"
  fi
fi

# 4b. A console window of 60 by 20: the summary's rows cut at column 60,
# none wrapped onto the next row (the rule stays one row), the record in.
mkdir -p mc3
pane_width=60 pane_height=20
start "$(wine_run "BGFAX='$bgfax' MCMAIL='$(windows_path "$work/mc3")'" 01)"
if wait_for FAX0236 && wait_dead; then
  settled >small.screen
  rule60=$(row 1)
  if [ "$(exit_code)" = 0 ] && cmp -s record.bin mc3/MCMAIL1.INH &&
     [ "$(printf '%s' "$rule60" | cut -c1-5)" = "-----" ] &&
     [ "$(row 5)" = "$rule60" ] &&
     row 2 | grep -qF 'FAX0236.FAX' && ! row 2 | grep -qF -- '-----' &&
     row 3 | grep -qF '176203' && row 4 | grep -qF '12-21'; then
    pass "transfer in a 60x20 window: the summary clipped, nothing wrapped"
  else
    fail small "exit $(exit_code): $(tm capture-pane -p | head -6)"
  fi
else
  fail small "no summary: $(tm capture-pane -p | head -6)"
fi

# 4c. A console of 120 columns, the width of a new Windows console: the
# PC's 80 by 25 at its top left. The rules are 80 columns and nothing
# follows them on their rows, each field row is a row of its own, and the
# cursor ends at the start of row 6.
mkdir -p mc4
pane_width=120 pane_height=30
start "$(wine_run "BGFAX='$bgfax' MCMAIL='$(windows_path "$work/mc4")'" 01)"
if wait_for Finished && wait_dead; then
  settled >wide.screen
  rule=$(row 1)
  where=$(cursor)
  # wc -m counts characters of the locale's encoding; the rule is UTF-8
  # whatever locale the test was started in (a bare machine has none).
  if [ "$(exit_code)" = 0 ] && cmp -s record.bin mc4/MCMAIL1.INH &&
     [ "$(printf '%s' "$rule" | LC_ALL=C.UTF-8 wc -m)" = 80 ] && [ "$(row 5)" = "$rule" ] &&
     row 2 | grep -q '^ \{26\}FAX0236\.FAX  -' &&
     row 2 | grep -qF '+1 212 555 0147' &&
     row 3 | grep -q '^ \{26\}176203' && row 4 | grep -q '^ \{26\}12-21' &&
     [ -z "$(row 6)" ] && [ "$where" = "0,5,1" ]; then
    pass "transfer in a 120-column console: the PC's screen at the top left, cursor on row 6"
  else
    fail wide "exit $(exit_code), cursor $where: $(tm capture-pane -p | head -6)"
  fi
else
  fail wide "no summary: $(tm capture-pane -p | head -6)"
fi
pane_width=80 pane_height=25
pane_width=80 pane_height=25

# 4d. A window of 50 by 10, smaller than the usage screen: after the key
# the console has moved on one row, so that what the shell writes next
# starts on a clean row below the picture's last visible one.
pane_width=50 pane_height=10
start "$(wine_run '' ''); printf 'bbs\$ '"
if wait_for 'TROVANE tt'; then
  sleep 1
  tm send-keys Enter
  if wait_dead && [ "$(row 10)" = 'bbs$' ] &&
     row 9 | grep -q '^\[ where .*for e$' && [ "$(cursor)" = "5,9,1" ]; then
    pass "usage run in a 50x10 window: the shell's prompt on a clean row"
  else
    fail small_end "cursor $(cursor): $(tm capture-pane -p | tail -3)"
  fi
else
  fail small_end "no usage screen: $(tm capture-pane -p | head -6)"
fi
pane_width=80 pane_height=25

# 4e. A dry run on the console: the summary, then its line below the frame
# from row 6 and the cursor at the start of the row after it; the Lastuser
# file keeps its bytes and its time.
mkdir -p mc9
cp record.bin mc9/MCMAIL1.INH
touch -d '2001-09-09 01:46:40' mc9/MCMAIL1.INH
before=$(cksum <mc9/MCMAIL1.INH) before_time=$(stat -c %y mc9/MCMAIL1.INH)
dos_file=$(windows_path "$work/mc9/MCMAIL1.INH" | tr '[:lower:]' '[:upper:]')
dry_line="Dry run: would append record 2 (202 bytes) to $dos_file (if no other program holds it then)"
dry_rows=$(( (${#dry_line} + 79) / 80 ))
start "$(wine_run "BGFAX='$bgfax' MCMAIL='$(windows_path "$work/mc9")'" '--dry-run 01')"
if wait_for 'Dry run' && wait_dead; then
  settled >/dev/null
  status=$(exit_code)
  where=$(cursor)
  shown=$(for r in $(seq 6 $((5 + dry_rows))); do row "$r"; done | tr -d '\n')
  if [ "$status" = 0 ] && row 2 | grep -qF 'FAX0236.FAX' &&
     [ "$(printf '%s' "$shown" | sed 's/ *$//')" = "$dry_line" ] &&
     [ "$where" = "0,$((5 + dry_rows)),1" ] &&
     [ "$(cksum <mc9/MCMAIL1.INH)" = "$before" ] &&
     [ "$(stat -c %y mc9/MCMAIL1.INH)" = "$before_time" ]; then
    pass "dry run on the console: its line below the frame, the cursor after it, the file untouched"
  else
    fail dry_run "exit $status, cursor $where (want 0,$((5 + dry_rows)),1): '$shown' / '$dry_line'"
  fi
else
  fail dry_run "no line: $(tm capture-pane -p | head -8)"
fi

# 5. The native build draws the same text and leaves the cursor in the same
# place. (Wine shows attribute 07h in the terminal's default colours where
# the native build names them, so the colour codes are not compared.)
if [ -n "${TROVANE_NATIVE:-}" ] && [ -x "$TROVANE_NATIVE" ]; then
  native() { printf 'env %s %s %s' "$1" "$TROVANE_NATIVE" "$2"; }
  plain() { sed 's/\x1b\[[0-9;]*m//g' "$1"; }
  mkdir -p nmc1 nmc2
  start "$(native "BGFAX='$work/bgfax' MCMAIL='$work/nmc1'" 01)"
  wait_for Finished && wait_dead && settled >native_transfer.screen
  native_transfer_cursor=$(cursor)
  start "$(native "BGFAX='$work' MCMAIL='$work/nmc2'" 01)"
  wait_for 'Hit any key' && sleep 1 && settled >native_report.screen
  start "$(native '' '')"
  wait_for 'Press ENTER' && sleep 1 && settled >native_usage.screen
  tm send-keys F1
  wait_dead
  native_usage_cursor=$(cursor)
  for s in transfer report usage; do
    if [ "$(plain "native_$s.screen")" = "$(plain "$s.screen")" ]; then
      pass "$s screen: native and Windows builds show the same text"
    else
      fail "$s screen" "$(plain "native_$s.screen" >a; plain "$s.screen" >b; diff a b | head -10)"
    fi
  done
  if [ "$native_usage_cursor" = "$usage_cursor" ] &&
     [ "$native_transfer_cursor" = "$transfer_cursor" ]; then
    pass "both builds leave the cursor at $transfer_cursor and $usage_cursor"
  else
    fail cursor "native $native_transfer_cursor $native_usage_cursor, Windows $transfer_cursor $usage_cursor"
  fi
fi

summary "wine console"
