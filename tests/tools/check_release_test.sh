#!/bin/sh
# tools/check-release on texts made up for it, and on the zip's README as
# the build makes it: CR LF, printable ASCII, at most 78 columns.
#   check_release_test.sh SOURCE_DIR
set -u
tool=$1/tools/check-release
name=check-release
. "${0%/*}/../support/checks.sh"

line78=$(printf '%078d' 0)
# name | content (printf format) | accepted
while IFS='|' read -r name content accepted; do
  printf "$content" >"$work/$name"
  sh "$tool" text "$work/$name" >"$work/out" 2>&1
  status=$?
  if [ "$accepted" = yes ]; then
    check "$name: accepted" '[ $status = 0 ] && [ ! -s "$work/out" ]'
  else
    check "$name: refused, with the reason" '[ $status = 1 ] && grep -q "$name" "$work/out"'
  fi
done <<TABLE
good|one\r\ntwo\r\n\r\n$line78\r\n|yes
lf-only|one\r\ntwo\n|no
cr-inside|one\rtwo\r\n|no
no-last-line-end|one\r\ntwo|no
seventy-nine|${line78}9\r\n|no
tab|one\ttwo\r\n|no
latin-1|caf\351\r\n|no
utf-8|caf\303\251\r\n|no
empty||no
TABLE

# The zip's README, turned into CR LF as the build does it.
cmake -DSOURCE="$1/docs/zip-readme.txt" -DTARGET="$work/README.TXT" \
  -P "$1/cmake/dos_text.cmake" >"$work/out" 2>&1
sh "$tool" text "$work/README.TXT" >"$work/out" 2>&1
check "docs/zip-readme.txt fits DOS and Windows" '[ $? = 0 ]'

finish "check-release"
