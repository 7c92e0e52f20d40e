#!/bin/sh
# The man page as the build makes it (BUILD_DIR/trovane.1): the project's
# version in its footer, no placeholder left, its two tables without a
# stray blank line at any terminal width, and at 78 columns (the zip's
# TROVANE.TXT) no line wider than that.
#   man_page_test.sh BUILD_DIR VERSION
set -u
page=$1/trovane.1
version=$2
if ! command -v groff >/dev/null 2>&1; then
  echo "man page test skipped: groff missing (Debian package groff-base)"
  exit 77
fi
name=man-page
. "${0%/*}/../support/checks.sh"

check "the footer names Trovane $version" \
  'grep -Eq "^\.TH TROVANE 1 \"[^\"]+\" \"Trovane $version\" " "$page"'
check "no placeholder left" '! grep -q "@[A-Z_]*@" "$page"'

# The rows of a table, from its heading to its last row, as rendered.
rows() {  # rows FILE FIRST LAST
  awk -v first="$2" -v last="$3" '
    $0 ~ first { on = 1 }
    on { print }
    on && $0 ~ last { exit }' "$1"
}
for width in 60 66 70 72 78 80 90 100 120 132; do
  # As man renders for a terminal of that width: one continuous page.
  groff -t -man -Tascii -P-cbou -rcR=1 -rLL=${width}n "$page" >"$work/$width" 2>"$work/warnings"
  check "$width columns: groff has no warnings" '[ ! -s "$work/warnings" ]'
  rows "$work/$width" '^ +Field +Columns +Length$' '^ +Field72 ' >"$work/fields"
  check "$width columns: the field table's 7 rows, none blank" \
    '[ "$(wc -l <"$work/fields")" = 7 ] && ! grep -q "^ *$" "$work/fields"'
  rows "$work/$width" '^ +Offset +Bytes +Content$' '^ +200 ' >"$work/record"
  check "$width columns: the record table's 14 rows, none blank" \
    '[ "$(wc -l <"$work/record")" = 14 ] && ! grep -q "^ *$" "$work/record"'
done
check "78 columns: no line is wider" 'awk "length > 78 { exit 1 }" "$work/78"'
awk 'length > 78 { print "    " length ": " $0 }' "$work/78"

finish "man page"
