// The wait for a file another program holds, on a clock that only pretends
// to sleep: when the pauses come, how they grow, where they stop, how long
// the wait lasts in all, and which refusals are not waited for.
#include "platform/pc/sharing_retry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/pc/steady_retry_clock.h"
#include "tests/support/fake_clock.h"

namespace trovane {
namespace {

using testing::FakeClock;

DosError Refusal(uint8_t extended) {
  DosError error;
  error.code = kDosAccessDenied;
  error.extended = extended;
  return error;
}

const DosError kSharing = Refusal(kDosSharingViolation);
const DosError kLock = Refusal(kDosLockViolation);

// One open: tries until the wait says the outcome stands. `outcome` gives
// the answer of the try numbered from 0; each try takes `try_cost`.
struct OpenResult {
  DosError error;
  int tries = 0;
  int64_t took = 0;
};
OpenResult Open(SharingRetry& retry, FakeClock& clock,
                const std::function<DosError(int)>& outcome,
                int64_t try_cost = 0) {
  OpenResult result;
  const int64_t start = clock.now;
  retry.Begin();
  do {
    clock.now += try_cost;
    result.error = outcome(result.tries++);
  } while (retry.Again(result.error));
  result.took = clock.now - start;
  return result;
}

DosError AlwaysHeld(int) {
  return kSharing;
}

TEST(SharingRetry, TheFirstPauseIsAboutAMillisecond) {
  FakeClock clock;
  SharingRetry retry(clock);
  Open(retry, clock, AlwaysHeld);
  ASSERT_FALSE(clock.pauses.empty());
  EXPECT_EQ(clock.pauses.front(), 1000);
}

TEST(SharingRetry, PausesGrowUpToAboutFiftyMilliseconds) {
  FakeClock clock;
  SharingRetry retry(clock);
  Open(retry, clock, AlwaysHeld);
  const std::vector<int64_t>& p = clock.pauses;
  ASSERT_GE(p.size(), 10u);
  // Doubling at first: 1, 2, 4, 8, 16, 32 ms.
  for (size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(p[i], 2 * p[i - 1]) << "pause " << i;
  }
  // Then the cap, and never more (the last pause may be cut short by the
  // limit).
  EXPECT_EQ(p[6], 50'000);
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_LE(p[i], 50'000) << "pause " << i;
    EXPECT_GT(p[i], 0) << "pause " << i;
  }
  for (size_t i = 7; i + 1 < p.size(); ++i) EXPECT_EQ(p[i], 50'000);
}

TEST(SharingRetry, AHolderThatKeepsTheFileIsWaitedForAboutTwoSeconds) {
  FakeClock clock;
  SharingRetry retry(clock);
  OpenResult open = Open(retry, clock, AlwaysHeld);
  EXPECT_EQ(open.error.extended, kDosSharingViolation);
  EXPECT_EQ(open.error.code, kDosAccessDenied);
  EXPECT_GE(open.took, 1'000'000);
  EXPECT_LE(open.took, 3'000'000);
  EXPECT_EQ(open.took, 2'000'000);
  // A try after every pause, and one before the first.
  EXPECT_EQ(size_t(open.tries), clock.pauses.size() + 1);
  EXPECT_EQ(
      std::accumulate(clock.pauses.begin(), clock.pauses.end(), int64_t{0}),
      open.took);
}

TEST(SharingRetry, ALockViolationIsWaitedForLikeASharingViolation) {
  FakeClock clock;
  SharingRetry retry(clock);
  OpenResult open = Open(retry, clock, [](int) { return kLock; });
  EXPECT_EQ(open.error.extended, kDosLockViolation);
  EXPECT_EQ(open.took, 2'000'000);
}

// Tries that take long themselves (a slow network disk) do not stretch the
// wait: it is measured on the clock, not by adding up the pauses. The open
// lasts its first try, the wait, and the last try begun before the limit.
TEST(SharingRetry, SlowTriesStillEndTheWaitInTime) {
  for (int64_t cost : {int64_t{10'000}, int64_t{300'000}, int64_t{1'900'000}}) {
    FakeClock clock;
    SharingRetry retry(clock);
    OpenResult open = Open(retry, clock, AlwaysHeld, cost);
    EXPECT_GE(open.took, 1'000'000) << "cost " << cost;
    EXPECT_LE(open.took, kSharingWaitLimit + 2 * cost) << "cost " << cost;
    if (cost <= 10'000) {
      EXPECT_LE(open.took, 3'000'000);
    }
  }
}

TEST(SharingRetry, TheFileLetGoEndsTheWaitWithItsOpening) {
  FakeClock clock;
  SharingRetry retry(clock);
  // Free after half a second of refusals.
  const int64_t free_at = clock.now + 500'000;
  OpenResult open = Open(retry, clock, [&](int) {
    return clock.now >= free_at ? DosError{} : kSharing;
  });
  EXPECT_TRUE(open.error.ok());
  EXPECT_GE(open.took, 500'000);
  // No more than one pause beyond the moment it was let go.
  EXPECT_LE(open.took, 500'000 + 50'000);
}

struct NotWaitedFor {
  const char* name;
  DosError error;
};

class OtherOutcomes : public ::testing::TestWithParam<NotWaitedFor> {};

// A missing file or directory, a read-only file, a full directory, a
// write-protected or failing device, or success: answered by the first
// try, without a pause.
TEST_P(OtherOutcomes, AreNotWaitedFor) {
  FakeClock clock;
  SharingRetry retry(clock);
  const DosError error = GetParam().error;
  OpenResult open = Open(retry, clock, [&](int) { return error; });
  EXPECT_EQ(open.tries, 1);
  EXPECT_TRUE(clock.pauses.empty());
  EXPECT_EQ(open.error.code, error.code);
  EXPECT_EQ(open.error.extended, error.extended);
  EXPECT_EQ(open.error.critical, error.critical);
  EXPECT_EQ(retry.left(), kSharingWaitLimit);
}

DosError Code(uint8_t code, uint8_t extended = 0) {
  DosError error;
  error.code = code;
  error.extended = extended;
  return error;
}

DosError Device(int critical, uint8_t extended = 0) {
  DosError error;
  error.code = kDosFailOnInt24;
  error.critical = critical;
  error.extended = extended;
  return error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherOutcomes,
    ::testing::Values(
        NotWaitedFor{"Opened", DosError{}},
        NotWaitedFor{"FileNotFound", Code(kDosFileNotFound)},
        NotWaitedFor{"PathNotFound", Code(kDosPathNotFound)},
        NotWaitedFor{"ReadOnly", Code(kDosAccessDenied)},
        NotWaitedFor{"TooManyOpenFiles", Code(kDosTooManyOpenFiles)},
        NotWaitedFor{"DirectoryFull",
                     Code(kDosAccessDenied, kDosCannotMakeDirEntry)},
        NotWaitedFor{"WriteProtected", Device(0x00)},
        NotWaitedFor{"NotReady", Device(0x02)},
        // Even when the device-level failure names a sharing violation.
        NotWaitedFor{"DeviceLevelSharing", Device(0x0C, kDosSharingViolation)}),
    [](const auto& info) { return std::string(info.param.name); });

// The wait is the run's, not each open's: the open that follows one that
// waited the whole time (the test whether writing alone is allowed) tries
// once and answers at once, so the run never waits much over 2 seconds.
TEST(SharingRetry, TheWaitIsSharedByTheOpensOfARun) {
  FakeClock clock;
  SharingRetry retry(clock);
  OpenResult first = Open(retry, clock, AlwaysHeld);
  EXPECT_EQ(first.took, 2'000'000);
  const size_t pauses = clock.pauses.size();
  OpenResult second = Open(retry, clock, AlwaysHeld);
  EXPECT_EQ(second.tries, 1);
  EXPECT_EQ(second.took, 0);
  EXPECT_EQ(clock.pauses.size(), pauses);
  EXPECT_EQ(second.error.extended, kDosSharingViolation);
}

// An open that got the file after a while leaves the rest of the wait to
// the next one, which starts again with the shortest pause.
TEST(SharingRetry, AnOpenThatGotTheFileLeavesTheRestOfTheWait) {
  FakeClock clock;
  SharingRetry retry(clock);
  const int64_t free_at = clock.now + 500'000;
  Open(retry, clock,
       [&](int) { return clock.now >= free_at ? DosError{} : kSharing; });
  const int64_t left = retry.left();
  EXPECT_GE(left, 1'450'000);
  EXPECT_LE(left, 1'500'000);
  clock.pauses.clear();
  OpenResult second = Open(retry, clock, AlwaysHeld);
  EXPECT_EQ(second.took, left);
  ASSERT_FALSE(clock.pauses.empty());
  EXPECT_EQ(clock.pauses.front(), 1000);
  EXPECT_EQ(retry.left(), 0);
}

TEST(SharingRetry, AnOpenThatGetsTheFileAtOnceTakesNothingFromTheWait) {
  FakeClock clock;
  SharingRetry retry(clock);
  for (int i = 0; i < 5; ++i)
    Open(retry, clock, [](int) { return DosError{}; });
  EXPECT_EQ(retry.left(), kSharingWaitLimit);
  EXPECT_TRUE(clock.pauses.empty());
}

TEST(NextRetryPause, DoublesUpToTheCap) {
  struct Step {
    int64_t from, to;
  };
  for (Step s :
       {Step{1000, 2000}, Step{16'000, 32'000}, Step{24'000, 48'000},
        Step{25'000, 50'000}, Step{32'000, 50'000}, Step{50'000, 50'000}}) {
    EXPECT_EQ(NextRetryPause(s.from), s.to) << s.from;
  }
}

// The hosts' clock counts microseconds, never goes back, and sleeps at
// least the pause it is given: a clock in milliseconds or nanoseconds, or
// a sleep cut short, would make the 2-second wait a thousand times too
// short or too long.
TEST(SteadyRetryClock, SleepsThePauseInMicroseconds) {
  SteadyRetryClock clock;
  int64_t before = clock.NowMicroseconds();
  clock.Sleep(20'000);
  int64_t slept = clock.NowMicroseconds() - before;
  EXPECT_GE(slept, 20'000);
  // However busy the machine, not a thousand times more.
  EXPECT_LT(slept, 20'000'000);
  int64_t earlier = clock.NowMicroseconds();
  EXPECT_GE(clock.NowMicroseconds(), earlier);
}

}  // namespace
}  // namespace trovane
