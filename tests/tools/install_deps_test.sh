#!/bin/sh
# tools/install-deps on machines made up for it: a PATH that holds only the
# tools the script itself uses, with stand-ins for id, apt-get and
# dpkg-query, and an os-release file of the test's choice.
#   install_deps_test.sh SOURCE_DIR
set -u
script=$1/tools/install-deps
name=install-deps
. "${0%/*}/../support/checks.sh"

# Writes a stand-in script: always a new file of the test's own, never
# through whatever may stand at that name (a link into the system's tools,
# an earlier stand-in). The name is removed first and the file created with
# noclobber, so a name that reappears in between makes the test fail rather
# than write somewhere else.
#   stand_in PATH SCRIPT_TEXT [PRINTF_ARGS...]
stand_in() {
  target=$1
  shift
  rm -f "$target" || exit 1
  (set -C && printf "$@" >"$target") || { echo "FAIL cannot create $target"; exit 1; }
  chmod +x "$target"
}

# A bin directory with copies of the basic tools and the named commands as
# stubs. The tools are copied, not linked, so nothing the test does in
# this folder can reach the machine's own files.
#   machine NAME COMMAND...   (each COMMAND a stub that exits 0)
machine() {
  dir=$work/$1/bin
  mkdir -p "$dir"
  for tool in sh sed awk tr grep cat printf echo env head tail rm chmod; do
    real=$(command -v "$tool" 2>/dev/null) && [ -x "$real" ] && case $real in
      /*) rm -f "$dir/$tool" && cp -L "$real" "$dir/$tool" ;;
    esac
  done
  shift
  for stub in "$@"; do
    stand_in "$dir/$stub" '#!/bin/sh\nexit 0\n'
  done
  # id -u answers $FAKE_UID; apt-get records what it was asked.
  stand_in "$dir/id" '#!/bin/sh\n[ "$1" = -u ] && { echo "${FAKE_UID:-1000}"; exit 0; }\nexit 0\n'
  # apt-get records what it was asked and, when a policy-rc.d stands in
  # the machine's root, what that answers.
  stand_in "$dir/apt-get" '#!/bin/sh\necho "$*" >>"%s/apt-calls"\nif [ -f "$TROVANE_ROOT/usr/sbin/policy-rc.d" ]; then sh "$TROVANE_ROOT/usr/sbin/policy-rc.d"; echo "$1 $?" >>"%s/policy-calls"; fi\nexit 0\n' "$work" "$work"
  # A cmake stub that tells its version.
  if [ -f "$dir/cmake" ]; then
    stand_in "$dir/cmake" '#!/bin/sh\necho "cmake version ${FAKE_CMAKE:-3.25.1}"\n'
  fi
}

run() {  # run MACHINE OS SET [ENV...]: output in $work/out, status in $status
  m=$1 os=$2 set_name=$3
  shift 3
  rm -f "$work/apt-calls"
  printf '%s\n' "$os" >"$work/os-release"
  env -i PATH="$work/$m/bin" TMPDIR="$work" TROVANE_OS_RELEASE="$work/os-release" \
    TROVANE_DEBIAN_VERSION="$work/none" TROVANE_ROOT="$work/root" "$@" sh "$script" "$set_name" >"$work/out" 2>&1
  status=$?
}

debian='ID=debian'
ubuntu='ID=ubuntu
ID_LIKE=debian'
fedora='ID=fedora'

# Everything the demo needs is there: silent, and nothing installed.
machine full c++ cmake make
run full "$debian" demo FAKE_UID=0
check "demo with all there: exit 0" '[ $status = 0 ]'
check "demo with all there: silent" '[ ! -s "$work/out" ]'
check "demo with all there: no apt-get" '[ ! -f "$work/apt-calls" ]'

# No CMake, no compiler: as root, one line naming them, then apt-get.
machine bare make
run bare "$debian" demo FAKE_UID=0
check "bare root: exit 0" '[ $status = 0 ]'
check "bare root: one line naming the packages" \
  '[ "$(cat "$work/out")" = "Installing the packages make demo needs: g++ cmake" ]'
check "bare root: apt-get update, then install" \
  '[ "$(cat "$work/apt-calls")" = "update
install -y --no-install-recommends g++ cmake" ]'

# The same not as root: the exact sudo line, exit 1, nothing installed.
run bare "$ubuntu" demo FAKE_UID=1000
check "bare user: exit 1" '[ $status = 1 ]'
check "bare user: the sudo line" \
  'grep -qx "    sudo apt-get install g++ cmake" "$work/out"'
check "bare user: says to run it again" 'grep -q "run make demo again" "$work/out"'
check "bare user: no apt-get" '[ ! -f "$work/apt-calls" ]'

# An old CMake counts as missing.
machine old c++ cmake make
run old "$debian" demo FAKE_UID=1000 FAKE_CMAKE=3.18.4
check "old cmake: exit 1" '[ $status = 1 ]'
check "old cmake: sudo line names cmake" \
  'grep -qx "    sudo apt-get install cmake" "$work/out"'

# Not Debian: names what to install, exit 1, no apt-get.
run bare "$fedora" demo FAKE_UID=0
check "fedora: exit 1" '[ $status = 1 ]'
check "fedora: names the compiler" 'grep -q "a C++23 compiler" "$work/out"'
check "fedora: names CMake" 'grep -q "CMake 3.25 or later" "$work/out"'
check "fedora: no apt-get" '[ ! -f "$work/apt-calls" ]'

# The test set asks for more than the demo's: GoogleTest, tmux, strace, MinGW-w64,
# Wine, DOSBox, multilib.
run full "$debian" test FAKE_UID=1000
check "test set: exit 1" '[ $status = 1 ]'
for p in libgtest-dev libgmock-dev tmux strace g++-mingw-w64-x86-64-posix wine wine64 dosbox g++-multilib; do
  check "test set names $p" 'grep "sudo apt-get install" "$work/out" | grep -qw -- "$p"'
done
check "test set: not the demo's packages" \
  '! grep "sudo apt-get install" "$work/out" | grep -qw cmake'

# The package set: the cross compilers, groff for the zip's manual, and
# lintian for the Debian package.
run full "$debian" package FAKE_UID=1000
check "package set: exit 1" '[ $status = 1 ]'
for p in g++-mingw-w64-x86-64-posix g++-multilib groff-base lintian; do
  check "package set names $p" 'grep "sudo apt-get install" "$work/out" | grep -qw -- "$p"'
done
check "test set names groff-base" \
  '{ run full "$debian" test FAKE_UID=1000; grep "sudo apt-get install" "$work/out" | grep -qw groff-base; }'

# No daemon starts from an install: a policy-rc.d that forbids every
# start (101) stands there while apt-get runs, and is gone after it.
mkdir -p "$work/root/usr/sbin"
rm -f "$work/policy-calls"
run bare "$debian" demo FAKE_UID=0
check "install: exit 0" '[ $status = 0 ]'
check "install: policy-rc.d answers 101 to update and install" \
  '[ "$(cat "$work/policy-calls")" = "update 101
install 101" ]'
check "install: policy-rc.d gone after it" '[ ! -e "$work/root/usr/sbin/policy-rc.d" ]'
# The machine's own policy-rc.d is left as it is.
printf '#!/bin/sh\nexit 0\n' >"$work/root/usr/sbin/policy-rc.d"
rm -f "$work/policy-calls"
run bare "$debian" demo FAKE_UID=0
check "own policy-rc.d: used as it is" \
  '[ "$(cat "$work/policy-calls")" = "update 0
install 0" ]'
check "own policy-rc.d: still there" \
  '[ "$(cat "$work/root/usr/sbin/policy-rc.d")" = "#!/bin/sh
exit 0" ]'
rm -rf "$work/root/usr/sbin"

# The receivers of the reception tests are in the test set.
run full "$debian" test FAKE_UID=1000
for p in iaxmodem efax hylafax-server dpkg-dev; do
  check "test set names $p" 'grep "sudo apt-get install" "$work/out" | grep -qw -- "$p"'
done

run full "$debian" nonsense
check "unknown set: exit 2" '[ $status = 2 ]'

finish "install-deps"
