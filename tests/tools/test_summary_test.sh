#!/bin/sh
# tools/test-summary on ctest results made up for it: one closing line over
# all suites, each skipped test with its reason, each failed one with its
# output, and the exit status.
#   test_summary_test.sh SOURCE_DIR
set -u
tool=$1/tools/test-summary
name=test-summary
. "${0%/*}/../support/checks.sh"

# As ctest --output-junit writes them.
cat >"$work/native.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="5" failures="1" disabled="0" skipped="2">
	<testcase name="A.Passes" classname="A.Passes" time="0.1" status="run">
		<system-out>[       OK ] A.Passes (0 ms)
</system-out>
	</testcase>
	<testcase name="B.AlsoPasses" classname="B.AlsoPasses" time="0.1" status="run">
	</testcase>
	<testcase name="C.NeedsAUser" classname="C.NeedsAUser" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] C.NeedsAUser
/src/c_test.cc:12: Skipped
needs a user other than root
[  SKIPPED ] C.NeedsAUser (0 ms)
</system-out>
	</testcase>
	<testcase name="D.Fails" classname="D.Fails" time="0.1" status="fail">
		<failure message="Failed"/>
		<system-out>/src/d_test.cc:3: Failure
Expected: a &lt; b &amp;&amp; c
</system-out>
	</testcase>
	<testcase name="dos_program" classname="dos_program" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>starting
DOS build tests skipped: dosbox missing
</system-out>
	</testcase>
</testsuite>
XML
cat >"$work/windows.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="2" failures="0" disabled="0" skipped="0">
	<testcase name="trovane_tests" classname="trovane_tests" time="1" status="run">
	</testcase>
	<testcase name="wine_e2e" classname="wine_e2e" time="1" status="run">
	</testcase>
</testsuite>
XML
sed '/D.Fails/,/<\/testcase>/d' "$work/native.xml" >"$work/native-good.xml"

sh "$tool" native="$work/native.xml" windows="$work/windows.xml" >"$work/out" 2>&1
status=$?
check "a failure: exit 1" '[ $status = 1 ]'
check "one closing line over both suites" \
  '[ "$(tail -n 1 "$work/out")" = "4 passed, 1 failed, 2 skipped" ]'
check "the failed test, named with its suite" 'grep -qx "FAILED native: D.Fails" "$work/out"'
check "the failed test'\''s output, unescaped" 'grep -qx "    Expected: a < b && c" "$work/out"'
check "a skipped GoogleTest case with its reason" \
  'grep -qx "skipped native: C.NeedsAUser: needs a user other than root" "$work/out"'
check "a skipped script with its last line" \
  'grep -qx "skipped native: dos_program: DOS build tests skipped: dosbox missing" "$work/out"'
check "no line for a test that passed" '! grep -q "Passes" "$work/out"'

sh "$tool" native="$work/native-good.xml" windows="$work/windows.xml" >"$work/out" 2>&1
check "all passed: exit 0" '[ $? = 0 ]'
check "all passed: the closing line" \
  '[ "$(tail -n 1 "$work/out")" = "4 passed, 0 failed, 2 skipped" ]'

sh "$tool" native="$work/native-good.xml" windows="$work/missing.xml" >"$work/out" 2>&1
check "a suite without results: exit 1" '[ $? = 1 ]'
check "a suite without results: named" 'grep -q "^windows: no test results" "$work/out"'

finish "test-summary"
