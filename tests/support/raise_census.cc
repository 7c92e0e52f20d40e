// Which tests cross a raise: linked into trovane_tests only, with the
// linker's --wrap on AttemptCall, so that every attempt of the core and of
// the tests is counted by how it ended. The setjmp build
// (trovane_tests_setjmp) runs only the tests where a raise can travel: the
// suites in raise_free_suites.txt never cross one, and this check fails a
// run in which one of them does, so that the list cannot go stale.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "base/failure.h"

extern "C" trovane::Outcome __real__ZN7trovane11AttemptCallEPFvPvES0_(
    void (*step)(void*), void* context);

namespace {

int raises_crossed = 0;

}  // namespace

extern "C" trovane::Outcome __wrap__ZN7trovane11AttemptCallEPFvPvES0_(
    void (*step)(void*), void* context) {
  const trovane::Outcome outcome =
      __real__ZN7trovane11AttemptCallEPFvPvES0_(step, context);
  if (!outcome.done()) ++raises_crossed;
  return outcome;
}

namespace trovane::testing {
namespace {

// The suite a test belongs to, without the prefix of an instantiation
// ("Paths/FaxLogPathTest" is FaxLogPathTest's).
std::string SuiteOf(const ::testing::TestInfo& test) {
  const std::string suite = test.test_suite_name();
  const size_t slash = suite.rfind('/');
  return slash == std::string::npos ? suite : suite.substr(slash + 1);
}

std::set<std::string> RaiseFreeSuites() {
  std::set<std::string> suites;
  const std::string list = TROVANE_RAISE_FREE_SUITES;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) suites.insert(list.substr(at, end - at));
    at = end + 1;
  }
  return suites;
}

// Notes, test by test, a raise that crossed an attempt in a suite the
// setjmp build leaves out. With TROVANE_RAISE_CENSUS set, every test's
// answer is printed (how the list was made).
class RaiseCensus : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { raises_crossed = 0; }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const std::string suite = SuiteOf(test);
    if (std::getenv("TROVANE_RAISE_CENSUS") != nullptr) {
      std::printf("raise census: %s %d\n", suite.c_str(),
                  raises_crossed > 0 ? 1 : 0);
    }
    if (raises_crossed > 0 && free_.count(suite) > 0) {
      stale_ += std::string(" ") + test.test_suite_name() + "." + test.name();
    }
  }
  const std::string& stale() const { return stale_; }

 private:
  const std::set<std::string> free_ = RaiseFreeSuites();
  std::string stale_;
};

// The run fails at its end when a test of a listed suite crossed a raise.
class StaleListCheck : public ::testing::Environment {
 public:
  explicit StaleListCheck(const RaiseCensus* census) : census_(census) {}
  void TearDown() override {
    EXPECT_EQ(census_->stale(), "")
        << "these tests cross a raise, but their suites are in "
           "tests/support/raise_free_suites.txt, so the setjmp build skips "
           "them: take the suites off that list";
  }

 private:
  const RaiseCensus* census_;
};

// Registered before main runs; gtest owns both objects from here on.
const bool kRegistered = [] {
  auto* census = new RaiseCensus;
  ::testing::UnitTest::GetInstance()->listeners().Append(census);
  ::testing::AddGlobalTestEnvironment(new StaleListCheck(census));
  return true;
}();

}  // namespace
}  // namespace trovane::testing
