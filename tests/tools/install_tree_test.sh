#!/bin/sh
# `make install` then `make uninstall` (tools/install-tree) into prefixes of
# the test's own: everything the install put there goes again, what was
# there before stays, and a record naming anything outside the prefix is
# refused whole.
#   install_tree_test.sh SOURCE_DIR BUILD_DIR
set -u
tool=$1/tools/install-tree
build=$2
name=install-tree
. "${0%/*}/../support/checks.sh"
listing() { (cd "$1" && find . | LC_ALL=C sort); }

# A prefix that does not exist yet: afterwards it is gone again.
prefix=$work/fresh/usr
sh "$tool" install "$build" "$prefix" "$work/record" >"$work/out" 2>&1
check "fresh: install succeeds" '[ $? = 0 ]'
for file in bin/trovane share/man/man1/trovane.1.gz share/doc/trovane/copyright \
            share/doc/trovane/changelog.gz share/doc/trovane/README.md; do
  check "fresh: $file installed" '[ -f "$prefix/$file" ]'
done
check "fresh: every installed file is in the record" \
  '[ "$(grep -c "^file " "$work/record")" = "$(find "$prefix" -type f | wc -l)" ]'
sh "$tool" uninstall "$prefix" "$work/record" >"$work/out" 2>&1
check "fresh: uninstall succeeds" '[ $? = 0 ]'
check "fresh: the prefix it made is gone" '[ ! -e "$prefix" ]'
check "fresh: nothing above the prefix is removed" '[ -d "$work/fresh" ]'
check "fresh: the record is gone" '[ ! -e "$work/record" ]'

# A prefix with files and directories of others: they stay, and so do the
# directories that were there, even when they end up empty.
prefix=$work/used
mkdir -p "$prefix/bin" "$prefix/share/man/man1" "$prefix/share/doc/other"
echo other >"$prefix/bin/other"
echo other >"$prefix/share/doc/other/README"
listing "$prefix" >"$work/before"
sh "$tool" install "$build" "$prefix" "$work/record" >"$work/out" 2>&1
check "used: install succeeds" '[ $? = 0 ] && [ -f "$prefix/bin/trovane" ]'
# A file someone put into a directory the install made stays, with it.
echo mine >"$prefix/share/doc/trovane/NOTES"
sh "$tool" uninstall "$prefix" "$work/record" >"$work/out" 2>&1
check "used: uninstall succeeds" '[ $? = 0 ]'
check "used: a stranger's file in a new directory stays" '[ -f "$prefix/share/doc/trovane/NOTES" ]'
rm "$prefix/share/doc/trovane/NOTES"
rmdir "$prefix/share/doc/trovane"
listing "$prefix" >"$work/after"
check "used: the prefix is as it was before the install" 'cmp -s "$work/before" "$work/after"'

# Records that reach outside the prefix, or name another prefix: refused,
# nothing removed.
prefix=$work/guarded
mkdir -p "$prefix" "$work/outside"
echo keep >"$work/outside/file"
for line in "file $work/outside/file" "file $prefix/../outside/file" "dir $work/outside" \
            "file /etc/passwd"; do
  printf 'prefix %s\n%s\n' "$prefix" "$line" >"$work/record"
  sh "$tool" uninstall "$prefix" "$work/record" >"$work/out" 2>&1
  check "refused: $line" '[ $? != 0 ] && [ -f "$work/outside/file" ] && [ -f "$work/record" ]'
done
printf 'prefix %s\nfile %s\n' "$work/elsewhere" "$work/elsewhere/bin/x" >"$work/record"
sh "$tool" uninstall "$prefix" "$work/record" >"$work/out" 2>&1
check "another prefix: refused, named" '[ $? != 0 ] && grep -q "PREFIX=$work/elsewhere" "$work/out"'
rm -f "$work/record"
sh "$tool" uninstall "$prefix" "$work/record" >"$work/out" 2>&1
check "no record: nothing to do, said so" '[ $? = 0 ] && grep -q "Nothing to uninstall" "$work/out"'

finish "install-tree"
