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

# Words a DOS or Windows user does not know, found wherever they stand.
# name | content | accepted
while IFS='|' read -r name content accepted; do
  printf '%s\r\n' "$content" >"$work/$name"
  sh "$tool" dos-words "$work/$name" >"$work/out" 2>&1
  status=$?
  if [ "$accepted" = yes ]; then
    check "dos-words $name: accepted" '[ $status = 0 ] && [ ! -s "$work/out" ]'
  else
    check "dos-words $name: refused, with the line" \
      '[ $status = 1 ] && grep -q "$name:1:" "$work/out"'
  fi
done <<'TABLE'
percent|SET BGFAX=C:\BGFAX, then %BGFAX%\FAXIN.LOG|yes
shell-variable|the log is $BGFAX\FAXIN.LOG|no
mcmail-variable|in ${MCMAIL} or $MCMAIL|no
fcntl|held by an fcntl lock|no
flock|or by flock(1)|no
locale|in the locale's encoding|no
locales|outside UTF-8 Locales|no
TABLE

# The zip's README and manual, made as the build makes them: the manual
# with a version put in, both turned into CR LF.
sed 's/@PROJECT_VERSION@/9.8.7/g' "$1/docs/manual-dos.txt" >"$work/trovane.txt"
cmake -DSOURCE="$1/docs/zip-readme.txt" -DTARGET="$work/README.TXT" \
  -P "$1/cmake/dos_text.cmake" >"$work/out" 2>&1
cmake -DSOURCE="$work/trovane.txt" -DTARGET="$work/TROVANE.TXT" \
  -P "$1/cmake/dos_text.cmake" >"$work/out" 2>&1
for text in README.TXT TROVANE.TXT; do
  sh "$tool" text "$work/$text" >"$work/out" 2>&1
  check "$text fits DOS and Windows" '[ $? = 0 ]'
  sh "$tool" dos-words "$work/$text" >"$work/out" 2>&1
  check "$text holds no Linux words (\$BGFAX, fcntl, locale)" '[ $? = 0 ]'
  check "$text has the table of the report's addresses" \
    'grep -q "^ *1000:0131" "$work/$text"'
done
check "TROVANE.TXT carries the version" 'grep -q "Trovane 9.8.7" "$work/TROVANE.TXT"'

finish "check-release"
