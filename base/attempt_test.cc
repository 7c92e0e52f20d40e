// Raise and attempt, as both implementations must behave: this file is in
// the unit tests linked with each of them.
#include <gtest/gtest.h>

#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "tests/support/expect_failure.h"

namespace trovane {
namespace {

constexpr CallSite kInner{0x1000, 0x0047};
constexpr CallSite kOuter{0x1000, 0x0131};

// A raise from several frames down, as from inside a rule.
[[noreturn]] void RaiseFromDepth(int depth, int number, CallSite site) {
  if (depth == 0) Raise(number, site);
  RaiseFromDepth(depth - 1, number, site);
}

TEST(Attempt, TellsWhatEndedTheStep) {
  struct Case {
    const char* what;
    void (*step)();
    Outcome::Kind kind;
    int number;
    CallSite site;
  };
  const Case cases[] = {
      {"returns", [] {}, Outcome::Kind::kDone, 0, CallSite{}},
      {"raises", [] { Raise(kDiskFull, kInner); }, Outcome::Kind::kFailure,
       kDiskFull, kInner},
      {"raises deep down", [] { RaiseFromDepth(50, kPathNotFound, kOuter); },
       Outcome::Kind::kFailure, kPathNotFound, kOuter},
      {"input ends", [] { RaiseEndOfInput(); }, Outcome::Kind::kEndOfInput, 0,
       CallSite{}},
  };
  for (const Case& c : cases) {
    Outcome outcome = Attempt(c.step);
    EXPECT_EQ(outcome.kind, c.kind) << c.what;
    if (c.kind != Outcome::Kind::kFailure) continue;
    EXPECT_EQ(outcome.number, c.number) << c.what;
    EXPECT_EQ(outcome.site, c.site) << c.what;
  }
}

TEST(Attempt, StepRunsOnceAndStopsAtTheRaise) {
  std::vector<int> trace;
  Outcome outcome = Attempt([&] {
    trace.push_back(1);
    Raise(kDeviceFault, kInner);
    trace.push_back(2);  // never reached
  });
  EXPECT_TRUE(outcome.failed());
  EXPECT_EQ(trace, std::vector<int>{1});
}

// The fatal stop's close step: attempts inside an attempt. A raise ends the
// innermost attempt only; the outer step goes on and may raise in its turn.
TEST(Attempt, NestedRaiseEndsTheInnermostOnly) {
  std::vector<int> inner_numbers;
  Outcome outer = Attempt([&] {
    for (int number : {kDiskFull, kDeviceFault, 0}) {
      Outcome inner = Attempt([&] {
        if (number != 0) Raise(number, kInner);
      });
      inner_numbers.push_back(inner.failed() ? inner.number : 0);
    }
    Raise(kPermissionDenied, kOuter);
  });
  EXPECT_EQ(inner_numbers, (std::vector<int>{kDiskFull, kDeviceFault, 0}));
  EXPECT_TRUE(outer.failed());
  EXPECT_EQ(outer.number, kPermissionDenied);
  EXPECT_EQ(outer.site, kOuter);
}

// After an attempt has ended, in either way, a raise goes to the attempt
// around it, not to the one that is over.
TEST(Attempt, FinishedAttemptNoLongerCatches) {
  for (bool inner_raises : {false, true}) {
    Outcome outer = Attempt([&] {
      Attempt([&] {
        if (inner_raises) Raise(kDiskFull, kInner);
      });
      RaiseEndOfInput();
    });
    EXPECT_TRUE(outer.end_of_input()) << inner_raises;
  }
}

// Many attempts one after another, each ended by a raise, leave nothing
// behind: the last still works as the first.
TEST(Attempt, ManyInARow) {
  int failures = 0;
  for (int i = 0; i < 100000; ++i) {
    failures +=
        Attempt([&] { RaiseFromDepth(i % 5, 1 + i % 255, kInner); }).failed();
  }
  EXPECT_EQ(failures, 100000);
  EXPECT_TRUE(Attempt([] {}).done());
}

TEST(FormatCallSite, FourUpperCaseHexDigitsEach) {
  struct Case {
    CallSite site;
    const char* text;
  };
  for (const Case& c : {Case{{0x1000, 0x0012}, "1000:0012"},
                        Case{{0x0000, 0x0000}, "0000:0000"},
                        Case{{0xABCD, 0xEF09}, "ABCD:EF09"},
                        Case{{0x0F0F, 0x00A0}, "0F0F:00A0"}}) {
    EXPECT_EQ(FormatCallSite(c.site), c.text);
  }
}

}  // namespace
}  // namespace trovane
