// Checks on what a step raises, for unit tests: every test that makes the
// program fail goes through these, so that it runs on either attempt.
#ifndef TROVANE_TESTS_SUPPORT_EXPECT_FAILURE_H_
#define TROVANE_TESTS_SUPPORT_EXPECT_FAILURE_H_

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "base/failure.h"

namespace trovane {

// So that a site that differs reads as 1000:0012, not as raw bytes.
inline void PrintTo(const CallSite& site, std::ostream* out) {
  *out << FormatCallSite(site);
}

namespace testing {

// What ended the step, as a readable line.
inline std::string Describe(const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::kDone: return "returned without raising";
    case Outcome::Kind::kEndOfInput: return "raised the end of input";
    case Outcome::Kind::kFailure: break;
  }
  return "raised " + std::to_string(outcome.number) + " at " +
         FormatCallSite(outcome.site);
}

// Succeeds when the step raised failure `number` at `site`.
template <class F>
::testing::AssertionResult RaisesFailure(int number, CallSite site, F&& step) {
  Outcome outcome = Attempt(std::forward<F>(step));
  if (outcome.failed() && outcome.number == number && outcome.site == site) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << number << " at " << FormatCallSite(site)
         << ", the step " << Describe(outcome);
}

// EXPECT_FAILURE(number, site, [&] { ... }): the step raises that failure.
#define EXPECT_FAILURE(number, site, ...) \
  EXPECT_TRUE(::trovane::testing::RaisesFailure((number), (site), __VA_ARGS__))

// The number the step raised, 0 when it returned; a failure at another
// site than `site`, or the end of input, is a test failure.
template <class F>
int RaisedNumber(CallSite site, F&& step) {
  Outcome outcome = Attempt(std::forward<F>(step));
  if (outcome.done()) return 0;
  EXPECT_TRUE(outcome.failed()) << "the step " << Describe(outcome);
  EXPECT_EQ(outcome.site, site) << "the step " << Describe(outcome);
  return outcome.number;
}

// Succeeds when the step raised the end of redirected input.
template <class F>
::testing::AssertionResult RaisesEndOfInput(F&& step) {
  Outcome outcome = Attempt(std::forward<F>(step));
  if (outcome.end_of_input()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected the end of input, the step " << Describe(outcome);
}

// Whether the attempt this test binary is linked with turns the host's
// std::bad_alloc into a failure (the one on C++ exceptions does).
bool AttemptCatchesBadAlloc();

}  // namespace testing
}  // namespace trovane

#endif  // TROVANE_TESTS_SUPPORT_EXPECT_FAILURE_H_
