// Signals against the record's write: whatever arrives while the record
// goes into the Lastuser file, or while a write that fell short is taken
// back, the file ends whole, with the record in or exactly as it was. A
// signal that came meanwhile still ends the run, once the file is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host_tools.h"
#include "pty_run.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Bytes of no record, none of them the end-of-file byte 1Ah, so that the
// record goes after the last of them.
std::string Filler(size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += char('a' + i % 26);
  return bytes;
}

std::string SignalName(int signal_number) {
  const char* name = sigabbrev_np(signal_number);
  return name != nullptr ? name : std::to_string(signal_number);
}

// ---- a write cut short by a signal ----

// A write that crosses a page of the page cache is cut at the page when a
// signal that ends the process arrives during it: with the Lastuser file
// ending a little before a page boundary, a signal at the wrong moment
// leaves the head of a record, and every record after it out of line. The
// event script's run (redirected, the file there already) takes no signal
// handlers of its own, so only holding the signals keeps that moment
// closed. Signals are sent at random moments across the part of the run
// where its write lies, found from the runs themselves; the rounds are
// enough to have shown several such pieces when signals were not held.
TEST(RecordSection, NoSignalLeavesAPieceOfARecordAtAPageBoundary) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  const std::string old = Filler(2 * 4096 - 100);
  ScratchDir outputs;

  // How long after its start a signal can still end a run here: the
  // shortest delay, in steps of 50 us, at which none of 10 runs is ended
  // by it. The record is written shortly before that (then come the
  // commit, the close and the exit).
  long reach_us = 0;
  for (long delay = 50; reach_us == 0 && delay <= 20000; delay += 50) {
    int ended = 0;
    for (int i = 0; i < 10; ++i) {
      WriteFile(dirs.lastuser(), old);
      TrovaneProcess run(dirs.Options(), outputs.path());
      ASSERT_TRUE(run.started());
      std::this_thread::sleep_for(microseconds(delay));
      run.Kill(SIGTERM);
      RunResult end = run.Wait();
      ended += end.signal == SIGTERM;
      if (end.signal == 0) {
        ASSERT_EQ(end.exit_code, 0) << end.Describe();
        ASSERT_EQ(ReadFile(dirs.lastuser()), old + record);
      }
    }
    if (ended == 0) reach_us = delay;
  }
  ASSERT_GT(reach_us, 0) << "no delay let a run end by itself";

  std::mt19937 random(20270102);
  std::uniform_int_distribution<long> moment(reach_us / 4, reach_us);
  for (int signal_number : {SIGTERM, SIGHUP, SIGALRM}) {
    int ended_by_it = 0;
    for (int round = 0; round < 1000; ++round) {
      WriteFile(dirs.lastuser(), old);
      TrovaneProcess run(dirs.Options(), outputs.path());
      ASSERT_TRUE(run.started());
      std::this_thread::sleep_for(microseconds(moment(random)));
      run.Kill(signal_number);
      RunResult end = run.Wait();
      ended_by_it += end.signal == signal_number;
      const std::string after = ReadFile(dirs.lastuser());
      ASSERT_TRUE(after == old || after == old + record)
          << SignalName(signal_number) << " in round " << round << " left "
          << after.size() << " bytes where " << old.size() << " or "
          << old.size() + record.size() << " belong; " << end.Describe();
      // A run that exited 0 has its record in.
      if (end.exit_code == 0) {
        ASSERT_EQ(after, old + record) << "a run that ended with 0";
      }
    }
    // The moments did reach into the run: the signal ended some of them.
    EXPECT_GT(ended_by_it, 0) << SignalName(signal_number);
  }
}

// ---- a signal while a write that fell short is taken back ----

// Waits up to `limit` for `pid` to have a child.
pid_t ChildWithin(pid_t pid, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pid_t child = 0;
  while ((child = ChildOf(pid)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  return child;
}

// strace holding the run for `hold_us` right after its first write to the
// Lastuser file has returned (a short one, under a file-size limit); the
// limit itself is set by prlimit, with SIGXFSZ at its default as a shell's
// ulimit leaves it.
std::vector<std::string> HeldAfterAShortWrite(const TransferDirs& dirs,
                                              size_t limit, long hold_us) {
  std::vector<std::string> strace = StraceWrapper(
      {"write:delay_exit=" + std::to_string(hold_us) + ":when=1"});
  strace.insert(strace.end() - 2, {"-P", dirs.lastuser()});
  return Then({ToolPath("prlimit"), "--fsize=" + std::to_string(limit)},
              strace);
}

struct HeldCase {
  const char* name;
  bool exists;    // the Lastuser file is there before the run
  bool terminal;  // the run has a terminal, and so its signal handlers
};

class HeldShortWrite : public ::testing::TestWithParam<HeldCase> {};

// Each signal that ends a run, sent while the run is held between its
// short write and the put-back: the file ends as it was (404 bytes, not
// the 500 the limit let in), or absent again when the run made it. Then
// the signal ends the run.
TEST_P(HeldShortWrite, EachEndingSignalWaitsForThePutBack) {
  TROVANE_SKIP_WITHOUT_STRACE();
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  const HeldCase& c = GetParam();
  for (int signal_number : {SIGTERM, SIGHUP, SIGALRM, SIGUSR2}) {
    SCOPED_TRACE(SignalName(signal_number));
    TransferDirs dirs;
    dirs.WriteLog(SampleLog());
    const std::string old = c.exists ? Filler(404) : std::string();
    if (c.exists) WriteFile(dirs.lastuser(), old);
    const size_t limit = c.exists ? 500 : 100;
    const std::vector<std::string> wrapper =
        HeldAfterAShortWrite(dirs, limit, 1500000);

    RunResult end;
    if (c.terminal) {
      PtyOptions options;
      options.args = {"01"};
      options.env = dirs.Options().env;
      options.env.push_back("TERM=xterm");
      options.wrapper = wrapper;
      PtyProcess run(options);
      ASSERT_TRUE(run.started());
      std::this_thread::sleep_for(milliseconds(600));
      pid_t program = ChildWithin(run.pid(), milliseconds(2000));
      ASSERT_GT(program, 0);
      ASSERT_EQ(kill(program, signal_number), 0);
      end = run.Wait(std::chrono::seconds(10));
    } else {
      ScratchDir outputs;
      RunOptions options = dirs.Options();
      options.wrapper = wrapper;
      TrovaneProcess run(options, outputs.path());
      ASSERT_TRUE(run.started());
      // Well inside the hold after the write (strace and the run start in
      // a few milliseconds here).
      std::this_thread::sleep_for(milliseconds(600));
      pid_t program = ChildWithin(run.pid(), milliseconds(2000));
      ASSERT_GT(program, 0);
      ASSERT_EQ(kill(program, signal_number), 0);
      end = run.Wait();
    }
    EXPECT_EQ(end.signal, signal_number) << end.Describe();
    if (c.exists) {
      EXPECT_EQ(ReadFile(dirs.lastuser()), old)
          << "the file holds " << std::filesystem::file_size(dirs.lastuser())
          << " bytes where " << old.size() << " were";
    } else {
      EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()))
          << "the file the run made is left with "
          << std::filesystem::file_size(dirs.lastuser()) << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldShortWrite,
    ::testing::Values(HeldCase{"Redirected", true, false},
                      HeldCase{"FromATerminal", true, true},
                      HeldCase{"MadeByTheRun", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane::e2e
