// Several runs on one Lastuser file at the same moment, and runs killed at
// any moment: the file only ever holds whole records, a run that cannot
// have the file says so at once, and nothing waits for a lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A run has nothing to wait for; allow for a loaded machine and the
// sanitizer build, far below what a wait for the other runs would take.
constexpr milliseconds kPromptly{2500};

struct Tally {
  size_t appended = 0;
  size_t refused = 0;
};

// A run that did not get the file is refused at once with one report; a
// run that got it appended and reported nothing.
void Count(const RunResult& run, Tally& tally) {
  ASSERT_FALSE(run.timed_out) << run.Describe();
  ASSERT_EQ(run.signal, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  if (run.exit_code == 0) {
    EXPECT_EQ(Reports(run.out), std::vector<std::string>{}) << run.Describe();
    ++tally.appended;
  } else {
    EXPECT_EQ(run.exit_code, 70) << run.Describe();
    EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Permission denied"})
        << run.Describe();
    ++tally.refused;
  }
}

TEST(Concurrency, SixteenRunsAtOnceEachAppendOrAreRefused) {
  constexpr int kRuns = 16;
  constexpr int kRounds = 6;
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  ScratchDir outputs;
  Tally tally;
  milliseconds slowest{0};
  for (int round = 0; round < kRounds; ++round) {
    // Each run is held right after its start, then all are let go at
    // once, so that they meet at the Lastuser file.
    std::vector<std::unique_ptr<TrovaneProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(
          std::make_unique<TrovaneProcess>(dirs.Options(), outputs.path()));
      ASSERT_TRUE(runs.back()->started());
      runs.back()->Kill(SIGSTOP);
    }
    const auto released = Clock::now();
    for (auto& run : runs) run->Kill(SIGCONT);
    for (auto& run : runs) {
      RunResult result = run->Wait();
      Count(result, tally);
      slowest = std::max(slowest, std::chrono::duration_cast<milliseconds>(
                                      Clock::now() - released));
    }
    const std::string bytes = ReadFile(dirs.lastuser());
    ASSERT_EQ(CopiesOf(bytes, record), tally.appended)
        << "round " << round << ": " << bytes.size() << " bytes";
  }
  EXPECT_EQ(tally.appended + tally.refused, size_t(kRuns * kRounds));
  EXPECT_GE(tally.appended, size_t(kRounds));
  EXPECT_LT(slowest, kPromptly);
  RecordProperty("appended", int(tally.appended));
  RecordProperty("refused", int(tally.refused));
  RecordProperty("slowest_ms", int(slowest.count()));
}

// Another program (Mcmail itself, say) holds the file locked: the run is
// refused at once and does not wait for the lock to go.
TEST(Concurrency, AFileLockedByAnotherProgramIsRefusedAtOnce) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string old = RecordFor(kSampleLine);
  WriteFile(dirs.lastuser(), old);
  struct LockTaker {
    const char* name;
    bool ofd;  // an open-file-description lock, else flock
  };
  for (const LockTaker& taker :
       {LockTaker{"fcntl", true}, LockTaker{"flock", false}}) {
    int fd = open(dirs.lastuser().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (taker.ofd) {
      struct flock range = {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &range), 0);
    } else {
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }

    RunResult run = RunTrovane(dirs.Options());
    close(fd);

    EXPECT_EQ(run.exit_code, 70) << taker.name << ": " << run.Describe();
    EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Permission denied"})
        << taker.name;
    EXPECT_LT(run.elapsed, kPromptly) << taker.name;
    EXPECT_EQ(ReadFile(dirs.lastuser()), old) << taker.name;
  }
}

// Runs killed with SIGKILL at moments spread over their whole length, a
// few at a time on the same file: whatever they got done, the file holds
// whole records only.
TEST(CrashSafety, RunsKilledAtAnyMomentLeaveOnlyWholeRecords) {
  constexpr int kKills = 300;
  constexpr int kAtOnce = 4;
  constexpr auto kBudget = std::chrono::seconds(15);
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  ScratchDir outputs;

  // How long a whole run takes here.
  std::vector<milliseconds> lengths;
  for (int i = 0; i < 5; ++i) {
    RunResult run = RunTrovane(dirs.Options());
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    lengths.push_back(run.elapsed);
  }
  std::sort(lengths.begin(), lengths.end());
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(
      std::max(lengths[2], milliseconds(1)));
  size_t least = lengths.size();  // records that are surely there
  size_t most = lengths.size();   // records that may be there

  std::mt19937 random(20260101);
  std::uniform_int_distribution<int64_t> moment(0, length.count());
  const auto start = Clock::now();
  int killed = 0;
  int runs = 0;
  while (runs < kKills && Clock::now() - start < kBudget) {
    std::vector<std::unique_ptr<TrovaneProcess>> batch;
    std::vector<std::chrono::microseconds> kill_at;
    for (int i = 0; i < kAtOnce; ++i) {
      batch.push_back(
          std::make_unique<TrovaneProcess>(dirs.Options(), outputs.path()));
      kill_at.push_back(std::chrono::microseconds(moment(random)));
    }
    const auto batch_start = Clock::now();
    std::vector<size_t> order(kAtOnce);
    for (int i = 0; i < kAtOnce; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return kill_at[a] < kill_at[b]; });
    for (size_t i : order) {
      std::this_thread::sleep_until(batch_start + kill_at[i]);
      batch[i]->Kill(SIGKILL);
    }
    for (auto& process : batch) {
      RunResult run = process->Wait();
      ++runs;
      ASSERT_FALSE(run.timed_out) << run.Describe();
      if (run.signal == SIGKILL) {
        ++killed;
        ++most;
      } else if (run.exit_code == 0) {
        ++least;
        ++most;
      } else {
        EXPECT_EQ(run.exit_code, 70) << run.Describe();
      }
    }
    const std::string bytes = ReadFile(dirs.lastuser());
    std::optional<size_t> copies = CopiesOf(bytes, record);
    ASSERT_TRUE(copies.has_value())
        << "after " << runs << " runs the file holds " << bytes.size()
        << " bytes that are not whole records";
    ASSERT_GE(*copies, least);
    ASSERT_LE(*copies, most);
  }
  EXPECT_GE(runs, 100) << "too few runs in the time allowed";
  // How many die depends on how busy the machine is while the run length
  // is measured; a loaded machine (ctest -j on two cores) sees about one in
  // five. Enough of them must have died mid-run for the test to mean
  // anything.
  EXPECT_GE(killed, runs / 20) << "the kills came too late to matter";
  RecordProperty("runs", runs);
  RecordProperty("killed", killed);
  RecordProperty("run_us", int(length.count()));
}

}  // namespace
}  // namespace trovane::e2e
