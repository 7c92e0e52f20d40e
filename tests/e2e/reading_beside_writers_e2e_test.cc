// The dry run and the listing beside the program's own writers: they take
// the append position in a brief look and read the rest holding nothing,
// so a transfer beside them never waits, nobody watching the file sees a
// write, and a listing reads one file to the size it had under the look,
// however its reads are answered and however little memory it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_tools.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

extern char** environ;

namespace trovane::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The preloaded read(2) of tests/e2e/shim needs the C library's own
// loader rules: a sanitizer's runtime must come first, and refuses it.
#if defined(TROVANE_READ_SHIM) && !defined(TROVANE_SHARED_RUNTIME)
constexpr const char* kReadShim = TROVANE_READ_SHIM;
#else
constexpr const char* kReadShim = nullptr;
#endif

#define TROVANE_SKIP_WITHOUT_READ_SHIM()                                 \
  do {                                                                   \
    if (kReadShim == nullptr) {                                          \
      GTEST_SKIP() << "no preloaded read(2) in this build (a sanitizer " \
                      "build?)";                                         \
    }                                                                    \
  } while (0)

// The environment entries that make the Lastuser file's reads short
// (`most` bytes at a time, 0: as asked) and slow (`delay_us` each), and
// each of its opens `open_delay_us` slow.
std::vector<std::string> ShimEnvironment(size_t most, long delay_us,
                                         long open_delay_us = 0) {
  return {std::string("LD_PRELOAD=") + kReadShim,
          "TROVANE_SHIM_SUFFIX=/MCMAIL1.INH",
          "TROVANE_SHIM_READ_MAX=" + std::to_string(most),
          "TROVANE_SHIM_READ_DELAY_US=" + std::to_string(delay_us),
          "TROVANE_SHIM_OPEN_DELAY_US=" + std::to_string(open_delay_us)};
}

std::string Repeated(const std::string& record, size_t count) {
  std::string bytes;
  bytes.reserve(record.size() * count);
  for (size_t i = 0; i < count; ++i) bytes += record;
  return bytes;
}

size_t LinesOf(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

RunOptions With(const TransferDirs& dirs, std::vector<std::string> args,
                const std::vector<std::string>& extra_env = {}) {
  RunOptions options = dirs.Options();
  options.args = std::move(args);
  for (const std::string& entry : extra_env) options.env.push_back(entry);
  return options;
}

// A log line of the sample's shape whose record lists differently.
std::string OtherLine() {
  std::string line = kSampleLine;
  line.replace(32, 12, "OTHER FILE  ");
  return line;
}

// ---- a dry run beside a transfer ----

// A Lastuser file of 32 MiB of whole records on a slow file system (every
// read of it 20 ms late): the dry run takes about 2.5 s to walk it. A
// transfer started meanwhile appends its record at once, and the dry run
// ends as it would have alone, counting the records it found at its look.
TEST(DryRunBesideATransfer, KeepsItWaitingNeverOnALargeSlowFile) {
  TROVANE_SKIP_WITHOUT_READ_SHIM();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  const size_t records = (32u << 20) / record.size();
  WriteFile(dirs.lastuser(), Repeated(record, records));
  ScratchDir outputs;
  RunOptions slow = With(dirs, {"--dry-run", "01"}, ShimEnvironment(0, 20'000));
  slow.timeout = std::chrono::seconds(60);
  const auto start = steady_clock::now();
  TrovaneProcess dry(slow, outputs.path(), "dry");
  ASSERT_TRUE(dry.started());
  // The look (the size and the last bytes: one read) is long over by now.
  std::this_thread::sleep_for(milliseconds(600));
  const RunResult transfer = RunTrovane(dirs.Options());
  const auto transfer_done = steady_clock::now() - start;
  const RunResult walked = dry.Wait();
  EXPECT_EQ(transfer.exit_code, 0) << transfer.Describe();
  EXPECT_LT(transfer.elapsed, milliseconds(1000)) << transfer.Describe();
  EXPECT_EQ(walked.exit_code, 0) << walked.Describe();
  // The dry run was still reading when the transfer was done.
  EXPECT_GT(walked.elapsed, transfer_done) << walked.Describe();
  EXPECT_NE(walked.out.find("would append record " +
                            std::to_string(records + 1) + " "),
            std::string::npos)
      << walked.out.substr(walked.out.size() > 300 ? walked.out.size() - 300
                                                   : 0);
  EXPECT_EQ(CopiesOf(ReadFile(dirs.lastuser()), record), records + 1);
}

// ---- what a watcher of the file sees ----

// inotifywait on the Lastuser file, its events one a line.
class Watcher {
 public:
  Watcher(const std::string& file, const std::string& dir)
      : events_(dir + "/events"), err_(dir + "/err") {
    const std::string tool = ToolPath("inotifywait");
    std::vector<std::string> words = {
        tool,       "-m",
        "-o",       events_,
        "--format", "%e",
        "-e",       "open,access,modify,close_write,close_nowrite,attrib",
        file};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(),
                    environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Watcher() { Stop(); }
  // Whether its watch is set, within a few seconds.
  bool Ready() const {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      if (ReadFile(err_).find("Watches established") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }
  // The events so far, once the last of them has had time to arrive.
  std::string Events() const {
    std::this_thread::sleep_for(milliseconds(200));
    return ReadFile(events_);
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string events_;
  std::string err_;
  pid_t pid_ = -1;
};

// A dry run and a listing open the file and read it: a watcher sees opens,
// reads and closes without writing, never a write or a close after one.
// The transfer afterwards shows the watcher sees those when they happen.
TEST(WatchedLastuserFile, SeesNoWriteFromADryRunOrAListing) {
  TROVANE_SKIP_WITHOUT_TOOL("inotifywait");
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  WriteFile(dirs.lastuser(), Repeated(RecordFor(kSampleLine), 2));
  ScratchDir scratch;
  Watcher watcher(dirs.lastuser(), scratch.path());
  ASSERT_TRUE(watcher.Ready());
  const RunResult dry = RunTrovane(With(dirs, {"--dry-run", "01"}));
  EXPECT_EQ(dry.exit_code, 0) << dry.Describe();
  const RunResult list = RunTrovane(With(dirs, {"--list", "01"}));
  EXPECT_EQ(list.exit_code, 0) << list.Describe();
  const std::string read = watcher.Events();
  EXPECT_NE(read.find("CLOSE_NOWRITE"), std::string::npos) << read;
  EXPECT_EQ(read.find("CLOSE_WRITE"), std::string::npos) << read;
  EXPECT_EQ(read.find("MODIFY"), std::string::npos) << read;
  EXPECT_EQ(read.find("ATTRIB"), std::string::npos) << read;
  ASSERT_EQ(RunTrovane(dirs.Options()).exit_code, 0);
  const std::string written = watcher.Events();
  EXPECT_NE(written.find("MODIFY", read.size()), std::string::npos) << written;
  EXPECT_NE(written.find("CLOSE_WRITE", read.size()), std::string::npos)
      << written;
}

// ---- a listing of one file ----

// The listing writes into a FIFO that the test reads: once the first lines
// have come, the file is replaced by another one under the same name; the
// rest of the lines are still the first file's, and all of them come.
TEST(ListingOfOneFile, AFileReplacedMeanwhileIsNotMixedIn) {
  TransferDirs dirs;
  const size_t records = 3000;  // 600 KB: more than one block of reads
  WriteFile(dirs.lastuser(), Repeated(RecordFor(kSampleLine), records));
  const RunResult alone = RunTrovane(With(dirs, {"--list", "01"}));
  ASSERT_EQ(alone.exit_code, 0) << alone.Describe();
  ASSERT_EQ(LinesOf(alone.out), records);
  ScratchDir scratch;
  const std::string fifo = scratch.File("lines");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunOptions options = With(dirs, {"--list", "01"});
  options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >" + fifo};
  TrovaneProcess run(options, scratch.path(), "list");
  ASSERT_TRUE(run.started());
  const int reader = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  std::string got;
  char buffer[4096];
  // The first lines; the listing now waits for the pipe to take more.
  while (got.size() < 1000) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, size_t(n));
  }
  const std::string other = dirs.lastuser() + ".new";
  WriteFile(other, Repeated(RecordFor(OtherLine()), records));
  ASSERT_EQ(std::rename(other.c_str(), dirs.lastuser().c_str()), 0);
  for (;;) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, size_t(n));
  }
  close(reader);
  const RunResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 0) << end.Describe();
  EXPECT_EQ(LinesOf(got), records);
  EXPECT_TRUE(got == alone.out) << "lines of the new file follow the old";
}

// A network file system that answers every read of the file with at most
// 16 bytes, and each open of it in 2 ms: 300 KB are listed whole, in about
// the time of the reads; the file is opened twice, not once a read.
TEST(ListingOfOneFile, ShortReadsAreReadOn) {
  TROVANE_SKIP_WITHOUT_READ_SHIM();
  TransferDirs dirs;
  const size_t records = 1500;  // 303 KB
  WriteFile(dirs.lastuser(), Repeated(RecordFor(kSampleLine), records));
  const RunResult alone = RunTrovane(With(dirs, {"--list", "01"}));
  ASSERT_EQ(alone.exit_code, 0) << alone.Describe();
  RunOptions options =
      With(dirs, {"--list", "01"}, ShimEnvironment(16, 0, 2'000));
  options.timeout = std::chrono::seconds(60);
  const RunResult run = RunTrovane(options);
  EXPECT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_TRUE(run.out == alone.out) << LinesOf(run.out) << " lines";
  EXPECT_LT(run.elapsed, milliseconds(5000)) << run.Describe();
}

// Transfers append one record after the other while listings run beside
// them: each listing ends at a record's end, the size it saw under its
// look, and never reports a part of a record.
TEST(ListingOfOneFile, DuringAppendsEndsAtTheSizeSeenUnderItsLook) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  WriteFile(dirs.lastuser(), Repeated(record, 200));
  std::atomic<bool> stop{false};
  std::atomic<int> appended{0};
  std::atomic<int> failed_transfers{0};
  std::thread writer([&] {
    while (!stop) {
      const RunResult run = RunTrovane(dirs.Options());
      if (run.exit_code == 0) {
        ++appended;
      } else {
        ++failed_transfers;
      }
    }
  });
  int listings = 0;
  int parts = 0;
  std::string first_part;
  const auto until = steady_clock::now() + std::chrono::seconds(6);
  while (listings < 400 && steady_clock::now() < until) {
    const RunResult run = RunTrovane(With(dirs, {"--list", "01"}));
    ++listings;
    if (run.exit_code != 0) {
      ++parts;
      if (first_part.empty()) first_part = run.err;
    }
  }
  stop = true;
  writer.join();
  EXPECT_GT(appended.load(), 20) << "too few appends beside the listings";
  EXPECT_EQ(failed_transfers.load(), 0);
  EXPECT_EQ(parts, 0) << parts << " of " << listings
                      << " listings: " << first_part;
  EXPECT_EQ(CopiesOf(ReadFile(dirs.lastuser()), record),
            size_t(200 + appended.load()));
}

// Address-space limits from where the program cannot be loaded up to where
// it lists a file of 1,000 records: every run that starts lists them all
// or ends with "Out of memory" (7), never with an abort.
TEST(ListingOfOneFile, UnderAnAddressSpaceLimitEndsInItsLineNotAnAbort) {
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  const size_t records = 1000;
  WriteFile(dirs.lastuser(), Repeated(RecordFor(kSampleLine), records));
  RunOptions roomy = With(dirs, {"--list", "01"});
  roomy.wrapper = {ToolPath("prlimit"), "--as=67108864"};
  if (RunTrovane(roomy).exit_code != 0) {
    GTEST_SKIP() << "this build does not run in 64 MiB of address space "
                    "(a sanitizer build?)";
  }
  int reports = 0;
  int listed = 0;
  for (long limit = 2'000'000; limit <= 4'000'000; limit += 16'384) {
    RunOptions options = With(dirs, {"--list", "01"});
    options.wrapper = {ToolPath("prlimit"), "--as=" + std::to_string(limit)};
    const RunResult run = RunTrovane(options);
    if (run.exit_code == 127 && run.out.empty() &&
        run.err.rfind("trovane: ", 0) != 0) {
      continue;  // refused by the dynamic loader, before the program ran
    }
    EXPECT_EQ(run.signal, 0) << "limit " << limit << ": " << run.Describe();
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 7)
        << "limit " << limit << ": " << run.Describe();
    if (run.exit_code == 7) {
      ++reports;
      EXPECT_TRUE(IsOneFailureLine(run.err, "Out of memory"))
          << "limit " << limit << ": " << run.Describe();
    }
    if (run.exit_code == 0) {
      ++listed;
      EXPECT_EQ(LinesOf(run.out), records) << "limit " << limit;
    }
  }
  EXPECT_GT(reports, 0);
  EXPECT_GT(listed, 0);
}

}  // namespace
}  // namespace trovane::e2e
