#!/bin/sh
# The Debian package carries the README's ways of running trovane once per
# fax: dpkg -c lists the systemd units and the watcher script under
# /usr/share/doc/trovane/examples, and the units as unpacked from the
# package pass systemd-analyze verify, with the package's tree as the root,
# so that their ExecStart must name the program where the package puts it.
#   deb_examples_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped), with its reason, where the package or the analyzer
# cannot be made or run here.
set -u
build=${1:?build dir}
source_dir=${2:?source dir}
for tool in cpack dpkg dpkg-deb systemd-analyze; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (tools/install-deps test installs systemd-analyze)"
    exit 77
  fi
done
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "skipped: $build has no CPack configuration"
  exit 77
fi
name=deb-examples
. "${0%/*}/../support/checks.sh"

# The package of this build, made in the scratch directory.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" \
  -D CPACK_OUTPUT_FILE_PREFIX="$work" >"$work/out" 2>&1
deb=$(ls "$work"/trovane_*.deb 2>/dev/null | head -n 1)
check "cpack made the package" '[ -n "$deb" ] && [ -s "$deb" ]'
[ -n "$deb" ] || { finish "deb examples"; exit 1; }

dpkg -c "$deb" >"$work/out"
examples=./usr/share/doc/trovane/examples
for file in trovane@.path trovane@.service trovane-watch; do
  check "dpkg -c lists $examples/$file" \
    "awk '{ print \$NF }' \"\$work/out\" | grep -qxF '$examples/$file'"
done
check "the program is in ./usr/bin" \
  "awk '{ print \$NF }' \"\$work/out\" | grep -qxF ./usr/bin/trovane"

root=$work/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/trovane/examples
for file in trovane@.path trovane@.service trovane-watch; do
  check "$file is unpacked as the source has it" \
    "cmp -s \"$doc/$file\" \"$source_dir/examples/$(
       [ "$file" = trovane-watch ] || printf 'systemd/')$file\""
done
check "the service calls the program where the package puts it" \
  'grep -q "^ExecStart=/usr/bin/trovane --catch-up %i$" "$doc/trovane@.service" && [ -x "$root/usr/bin/trovane" ]'
check "the watcher calls the program where the package puts it" \
  'grep -q " /usr/bin/trovane --catch-up 01 " "$doc/trovane-watch" && sh -n "$doc/trovane-watch"'

# The analyzer looks at the units within the root: the system's own units
# (sysinit.target and the like) copied in, the package's as a sysop
# installs them, in /etc/systemd/system.
units=
for dir in /usr/lib/systemd/system /lib/systemd/system; do
  [ -f "$dir/sysinit.target" ] && { units=$dir; break; }
done
if [ -z "$units" ]; then
  echo "skipped: systemd-analyze verify needs the system's units (no sysinit.target here)"
  finish "deb examples" || exit 1
  exit 77
fi
mkdir -p "$root/usr/lib/systemd" "$root/etc/systemd/system"
cp -R "$units" "$root/usr/lib/systemd/system"
cp "$doc/trovane@.path" "$doc/trovane@.service" "$root/etc/systemd/system/"
systemd-analyze verify --man=no --root="$root" \
  "$root/etc/systemd/system/trovane@01.path" \
  "$root/etc/systemd/system/trovane@01.service" >"$work/out" 2>&1
status=$?
check "systemd-analyze verify passes on the units from the package" \
  '[ $status = 0 ] && [ ! -s "$work/out" ]'
# Without the program in the package's tree the same check fails: the
# analyzer did look for ExecStart's program there.
rm "$root/usr/bin/trovane"
systemd-analyze verify --man=no --root="$root" \
  "$root/etc/systemd/system/trovane@01.service" >"$work/missing" 2>&1
check "systemd-analyze looks for ExecStart's program in the root" \
  '[ $? != 0 ] && grep -q /usr/bin/trovane "$work/missing"'

finish "deb examples"
