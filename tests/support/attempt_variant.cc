// Built into each unit-test binary with the attempt that binary links.
#include "tests/support/expect_failure.h"

namespace trovane::testing {

bool AttemptCatchesBadAlloc() {
#ifdef TROVANE_TEST_ATTEMPT_SETJMP
  return false;
#else
  return true;
#endif
}

}  // namespace trovane::testing
