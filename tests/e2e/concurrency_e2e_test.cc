// Several runs on one Lastuser file at the same moment, another program
// holding the file, and runs killed at any moment: the file only ever holds
// whole records, runs that meet at the file take turns, and a holder that
// keeps the file makes the run give up after a short wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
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

struct ConcurrentCase {
  int runs;
  int rounds;
};

class RunsAtOnce : public ::testing::TestWithParam<ConcurrentCase> {};

// Fax lines finishing together: every run gets the file in its turn,
// appends its record whole, right behind the one before, and ends with 0.
TEST_P(RunsAtOnce, EachAppendItsRecord) {
  const ConcurrentCase c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  ScratchDir outputs;
  size_t appended = 0;
  milliseconds slowest{0};
  for (int round = 0; round < c.rounds; ++round) {
    // Each run is held right after its start, then all are let go at
    // once, so that they meet at the Lastuser file.
    std::vector<std::unique_ptr<TrovaneProcess>> runs;
    for (int i = 0; i < c.runs; ++i) {
      RunOptions options = dirs.Options();
      options.timeout = std::chrono::seconds(30);
      runs.push_back(std::make_unique<TrovaneProcess>(options, outputs.path()));
      ASSERT_TRUE(runs.back()->started());
      runs.back()->Kill(SIGSTOP);
    }
    const auto released = Clock::now();
    for (auto& run : runs) run->Kill(SIGCONT);
    for (auto& run : runs) {
      RunResult result = run->Wait();
      slowest = std::max(slowest, std::chrono::duration_cast<milliseconds>(
                                      Clock::now() - released));
      ASSERT_FALSE(result.timed_out) << result.Describe();
      EXPECT_EQ(result.exit_code, 0) << result.Describe();
      EXPECT_EQ(Reports(result.out), std::vector<std::string>{})
          << result.Describe();
      EXPECT_EQ(result.err, "");
      if (result.exit_code == 0) ++appended;
    }
    const std::string bytes = ReadFile(dirs.lastuser());
    ASSERT_EQ(CopiesOf(bytes, record), size_t(c.runs) * (round + 1))
        << "round " << round << ": " << bytes.size() << " bytes";
  }
  EXPECT_EQ(appended, size_t(c.runs * c.rounds));
  RecordProperty("appended", int(appended));
  RecordProperty("slowest_ms", int(slowest.count()));
  std::printf(
      "%d runs at once, %d rounds: %zu records appended, slowest run "
      "%lld ms after the start\n",
      c.runs, c.rounds, appended, (long long)slowest.count());
}

INSTANTIATE_TEST_SUITE_P(Counts, RunsAtOnce,
                         ::testing::Values(ConcurrentCase{16, 4},
                                           ConcurrentCase{32, 3}),
                         [](const auto& info) {
                           return std::to_string(info.param.runs);
                         });

// Another program (Mcmail itself, say) holds the Lastuser file with an
// fcntl lock or a flock.
enum class Lock { kFcntl, kFlock };

struct HeldFile {
  int fd = -1;
  explicit HeldFile(const std::string& path, Lock lock) {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    bool held;
    if (lock == Lock::kFcntl) {
      struct flock range = {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      held = fcntl(fd, F_OFD_SETLK, &range) == 0;
    } else {
      held = flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    if (!held) LetGo();
  }
  ~HeldFile() { LetGo(); }
  bool held() const { return fd >= 0; }
  void LetGo() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

class HeldByAnotherProgram : public ::testing::TestWithParam<Lock> {
 protected:
  HeldByAnotherProgram() {
    dirs_.WriteLog(SampleLog());
    WriteFile(dirs_.lastuser(), old_);
  }
  TransferDirs dirs_;
  const std::string old_ = RecordFor(kSampleLine);
};

// The holder lets go after half a second: the waiting run gets the file
// then and appends its record.
TEST_P(HeldByAnotherProgram, ARunWaitsForAHolderThatLetsGo) {
  HeldFile holder(dirs_.lastuser(), GetParam());
  ASSERT_TRUE(holder.held());
  ScratchDir outputs;
  TrovaneProcess process(dirs_.Options(), outputs.path());
  std::this_thread::sleep_for(milliseconds(500));
  holder.LetGo();
  RunResult run = process.Wait();

  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{});
  EXPECT_GE(run.elapsed, milliseconds(500));
  EXPECT_EQ(ReadFile(dirs_.lastuser()), old_ + RecordFor(kSampleLine));
}

// The holder keeps the file: after its wait the run gives up, with the
// report and the exit code it always had, and the file untouched.
TEST_P(HeldByAnotherProgram, ARunGivesUpOnAHolderThatKeepsTheFile) {
  HeldFile holder(dirs_.lastuser(), GetParam());
  ASSERT_TRUE(holder.held());
  RunResult run = RunTrovane(dirs_.Options());
  holder.LetGo();

  EXPECT_EQ(run.exit_code, 70) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Permission denied"});
  EXPECT_GE(run.elapsed, milliseconds(1000));
  EXPECT_LT(run.elapsed, milliseconds(3000));
  EXPECT_EQ(ReadFile(dirs_.lastuser()), old_);
  // Standard error says why, which "Permission denied" does not.
  EXPECT_EQ(run.err,
            FailureLineFor(dirs_.lastuser(), kFromMcmail,
                           "Permission denied (held by another program)"));
  std::printf("held by a %s lock: exit %d after %lld ms\n",
              GetParam() == Lock::kFcntl ? "fcntl" : "flock", run.exit_code,
              (long long)run.elapsed.count());
}

// The listing and the dry run wait for a busy file as the append does.
TEST_P(HeldByAnotherProgram, ListAndDryRunWaitForAHolderThatLetsGo) {
  for (const char* option : {"--list", "--dry-run"}) {
    SCOPED_TRACE(option);
    HeldFile holder(dirs_.lastuser(), GetParam());
    ASSERT_TRUE(holder.held());
    ScratchDir outputs;
    RunOptions options = dirs_.Options();
    options.args = {option, "01"};
    TrovaneProcess process(options, outputs.path());
    std::this_thread::sleep_for(milliseconds(500));
    holder.LetGo();
    RunResult run = process.Wait();
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_GE(run.elapsed, milliseconds(500));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dirs_.lastuser()), old_);
  }
}

INSTANTIATE_TEST_SUITE_P(Locks, HeldByAnotherProgram,
                         ::testing::Values(Lock::kFcntl, Lock::kFlock),
                         [](const auto& info) {
                           return std::string(
                               info.param == Lock::kFcntl ? "Fcntl" : "Flock");
                         });

// Where a record cut at a page lies in `bytes`, if the file is whole
// records but for one such piece: the head of a record that ends at a page
// boundary, at the file's end or followed by the whole records of the runs
// after it (which append after whatever the file ends with). nullopt when
// the file is anything else.
std::optional<size_t> PieceCutAtAPage(const std::string& bytes,
                                      const std::string& record) {
  constexpr size_t kPage = 4096;
  std::optional<size_t> piece;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.compare(at, record.size(), record) == 0) {
      at += record.size();
      continue;
    }
    const size_t length = kPage - at % kPage;
    if (piece.has_value() || length >= record.size() ||
        at + length > bytes.size() ||
        bytes.compare(at, length, record, 0, length) != 0) {
      return std::nullopt;
    }
    piece = at;
    at += length;
  }
  return piece;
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
  int cuts = 0;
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
    std::string bytes = ReadFile(dirs.lastuser());
    std::optional<size_t> copies = CopiesOf(bytes, record);
    const std::optional<size_t> piece =
        copies.has_value() ? std::nullopt : PieceCutAtAPage(bytes, record);
    if (piece.has_value()) {
      // A SIGKILL that lands inside the run's one write of the record, when
      // the record crosses a page of the file, ends the write at that page
      // (the kernel stops a write between pages for a fatal signal). No
      // program can keep a killed write whole (SIGKILL cannot be held off);
      // what must hold is that the cut is that and nothing else, whether
      // the batch's later runs appended after it or not. The test takes the
      // piece out of the file and goes on.
      ++cuts;
      bytes.erase(*piece, 4096 - *piece % 4096);
      WriteFile(dirs.lastuser(), bytes);
      copies = CopiesOf(bytes, record);
    }
    ASSERT_TRUE(copies.has_value())
        << "after " << runs << " runs the file holds " << bytes.size()
        << " bytes that are not whole records";
    ASSERT_GE(*copies, least);
    ASSERT_LE(*copies, most);
  }
  EXPECT_GE(runs, 100) << "too few runs in the time allowed";
  // Such cuts need a kill inside a write of a few microseconds: rare.
  EXPECT_LE(cuts, 3) << "records cut at a page more often than a kill "
                        "inside the write explains";
  if (cuts > 0) std::printf("%d record(s) cut at a page by a kill\n", cuts);
  // How many die depends on how busy the machine is while the run length
  // is measured; a loaded machine (ctest -j on two cores) sees about one in
  // five. Enough of them must have died mid-run for the test to mean
  // anything.
  EXPECT_GE(killed, runs / 20) << "the kills came too late to matter";
  RecordProperty("runs", runs);
  RecordProperty("killed", killed);
  RecordProperty("run_us", int(length.count()));
}

// A listing whose reader is slow keeps the file only while it reads: a
// transfer started while the listing's output waits in a full pipe appends
// its record at once, without waiting for the listing to end.
TEST(ListE2eTest, ASlowReaderDoesNotHoldTheFileAgainstWriters) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  // More than one read of 256 KiB, and far more lines than a pipe holds.
  std::string file;
  for (int i = 0; i < 3000; ++i) file += record;
  WriteFile(dirs.lastuser(), file);
  const std::string command = "env -i BGFAX=" + DosPath(dirs.bgfax()) +
                              " MCMAIL=" + DosPath(dirs.mcmail()) + " " +
                              Trovane({"--list", "01"}) +
                              " | (sleep 3; cat >/dev/null)";
  FILE* listing = popen(command.c_str(), "r");
  ASSERT_NE(listing, nullptr);
  std::this_thread::sleep_for(milliseconds(700));
  const RunResult run = RunTrovane(dirs.Options());
  const int listed = pclose(listing);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_LT(run.elapsed, milliseconds(1500)) << "it waited for the listing";
  EXPECT_EQ(ReadFile(dirs.lastuser()), file + record);
  EXPECT_TRUE(WIFEXITED(listed)) << listed;
}

}  // namespace
}  // namespace trovane::e2e
