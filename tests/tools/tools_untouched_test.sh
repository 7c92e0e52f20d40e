#!/bin/sh
# The set-up script's test must leave the tools it runs with exactly as it
# found them. It is run here with PATH on a folder of copies of the
# system's tools (id among them, which it replaces by a stand-in of its
# own), and every copy's checksum is compared before and after: a test that
# links a tool into its made-up machine and then writes a stand-in at that
# name writes through the link into the tool itself.
#   tools_untouched_test.sh SOURCE_DIR [TEST_SCRIPT]
# TEST_SCRIPT defaults to SOURCE_DIR/tests/tools/install_deps_test.sh.
set -u
source_dir=$1
inner=${2:-$source_dir/tests/tools/install_deps_test.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/tools-untouched-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What the test script and its made-up machines run; a name the system
# lacks is left out (the test script then does without it, as it would on
# such a machine).
mkdir "$work/tools"
for tool in sh sed awk tr grep cat printf echo id env head tail \
            mktemp rm mkdir cp ln chmod dpkg-query; do
  real=$(command -v "$tool" 2>/dev/null) || continue
  case $real in
    /*) cp -L "$real" "$work/tools/$tool" ;;
  esac
done
[ -x "$work/tools/id" ] || { echo "FAIL no id to copy"; exit 1; }

checksums() {
  (cd "$work/tools" && cksum -- *) >"$1"
}
checksums "$work/before"

PATH="$work/tools" TMPDIR="$work" sh "$inner" "$source_dir" >"$work/out" 2>&1
status=$?

checksums "$work/after"
failed=0
if ! cmp -s "$work/before" "$work/after"; then
  failed=1
  echo "FAIL the set-up script's test changed the tools it ran with:"
  diff "$work/before" "$work/after"
fi
if [ "$status" != 0 ]; then
  failed=1
  echo "FAIL the set-up script's test exited with $status:"
  cat "$work/out"
fi
# The copies are real programs still: id answers as the system's does.
if ! [ "$("$work/tools/id" -u)" = "$(id -u)" ]; then
  failed=1
  echo "FAIL the copy of id no longer answers as id does"
fi
[ "$failed" = 0 ] && echo "tools untouched: the set-up script's test changed none of $(wc -l <"$work/before") tools"
[ "$failed" = 0 ]
