# What the shell tests share, sourced after `name` is set:
#   name=my-tool; . "${0%/*}/../support/checks.sh"  (run by its path)
# A scratch directory of the test's own, $work, removed at the exit;
# check WHAT CONDITION, which counts the condition's outcome and, when it
# fails, shows what the test last wrote to $work/out; and finish, which
# prints the count and gives the test's status.

work=$(mktemp -d "${TMPDIR:-/tmp}/$name-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() {  # check WHAT CONDITION
  if eval "$2"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL $1"
    if [ -f "$work/out" ]; then
      echo "--- output:"; cat "$work/out"; echo "---"
    fi
  fi
}

finish() {  # finish LABEL
  echo "$1: $passed passed, $failed failed"
  [ "$failed" = 0 ]
}
