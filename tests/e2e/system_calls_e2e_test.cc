// The system calls of a typical run, counted with strace: an 8 KB log and
// a Lastuser file that is there already, the screen text redirected. What
// is left beside starting the program should be the work itself, so a
// change that brings back a call per byte of the screen text, a directory
// read for each name of a path, or a read per line of the log shows as a
// count over the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "host_tools.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

// All the calls of a run, and the calls of each name, from a trace that
// strace -f wrote (one line a call; its end when a signal or the exit is
// noted instead).
struct CallCount {
  int total = 0;
  std::map<std::string, int> by_name;
  int writes_to_stdout = 0;
  int path_stats = 0;  // stats of a name, not of an open descriptor
  int zone_file = 0;   // calls that name the time-zone file
};

CallCount CountCalls(const std::string& trace) {
  static const std::regex kCall(R"(^(?:\d+\s+)?([a-z_0-9]+)\((.*))");
  CallCount count;
  std::istringstream lines(trace);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    // A call that another thread's interrupted is counted once, at its
    // start; "+++ exited" and "--- SIG" lines are no calls.
    if (line.find("resumed>") != std::string::npos) continue;
    if (!std::regex_search(line, match, kCall)) continue;
    ++count.total;
    ++count.by_name[match[1]];
    if (match[1] == "write" && match[2].str().rfind("1,", 0) == 0) {
      ++count.writes_to_stdout;
    }
    const std::string name = match[1];
    if ((name == "newfstatat" || name == "stat" || name == "lstat" ||
         name == "statx") &&
        match[2].str().find("\"/") != std::string::npos) {
      ++count.path_stats;
    }
    if (line.find("localtime") != std::string::npos ||
        line.find("zoneinfo") != std::string::npos) {
      ++count.zone_file;
    }
  }
  return count;
}

// More than two days from the sample fax's day (21 December) in UTC: in
// every time zone the year its record gets is then the same (the one of
// the latest 21 December up to today), and the run has no need of the
// zone's file. New Year itself needs none: a fax of 12-21 is of the year
// gone on both sides of it.
bool FarFromTheSampleFaxsDay() {
  using namespace std::chrono;
  const sys_days today = floor<days>(system_clock::now());
  const sys_days fax_day(year_month_day(today).year() / December / 21);
  return today - fax_day > days(2) || fax_day - today > days(2);
}

// About 8 KB of ordinary lines, the sample line last.
std::string TypicalLog() {
  std::string log;
  std::string sample = SampleLog();
  while (log.size() < 8000) log += sample;
  return log;
}

// Measured at 68 calls besides the signal dispositions on Linux 6.18 with
// glibc 2.36 (about 40 of them the dynamic loader's and the C library's
// start); a directory read of each of the two paths' components alone
// would add more than 30, the screen text a byte at a time 340, a stat of
// each directory of the two paths 10, the time-zone file 7 (read only
// within two days of the fax's day and month).
constexpr int kMostCalls = 90;
// With no terminal and the Lastuser file there already, nothing would need
// giving back if a signal ended the run, so the dispositions of the
// signals that end it are left alone (platform/posix/fatal_signals.h):
// what is left is SIGPIPE and SIGXFSZ ignored and SIGINT and SIGQUIT as
// the Ctrl-Break state, each set and put back. Taking them all would be
// some fifty calls more.
constexpr int kMostSignalCalls = 12;

TEST(SystemCalls, ATypicalRunMakesFewCalls) {
#ifdef TROVANE_SHARED_RUNTIME
  GTEST_SKIP() << "the sanitizers' runtimes make calls of their own";
#endif
  TROVANE_SKIP_WITHOUT_STRACE();
  TransferDirs dirs;
  dirs.WriteLog(TypicalLog());
  WriteFile(dirs.lastuser(), RecordFor(kSampleLine));
  ScratchDir traces;
  const std::string trace = traces.path() + "/trace";
  RunOptions options = dirs.Options();
  options.wrapper = {ToolPath("strace"), "-f", "-qq", "-o", trace};

  RunResult run = RunTrovane(options);

  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()),
            RecordFor(kSampleLine) + RecordFor(kSampleLine));
  const std::string calls = ReadFile(trace);
  CallCount count = CountCalls(calls);
  ASSERT_GT(count.total, 10) << "no trace read back:\n" << calls;
  const int signal_calls = count.by_name["rt_sigaction"];
  EXPECT_LE(count.total - signal_calls, kMostCalls) << calls;
  EXPECT_LE(signal_calls, kMostSignalCalls) << calls;
  // The screen text, redirected, goes out in one write.
  EXPECT_FALSE(run.out.empty());
  EXPECT_EQ(count.writes_to_stdout, 1) << calls;
  // Every name is found as the variables spell it: no directory is read.
  EXPECT_EQ(count.by_name["getdents64"], 0) << calls;
  // The log is read in blocks, not lines: its bytes and the end.
  EXPECT_LE(count.by_name["read"], 8) << calls;
  // Each path's directories in one stat, and its file's name: the log's,
  // and the Lastuser file's as the task spells it, then upper-cased. A
  // stat of each directory on the way would add the scratch directory's
  // depth for each path.
  EXPECT_LE(count.path_stats, 5) << calls;
  if (FarFromTheSampleFaxsDay()) {
    EXPECT_EQ(count.zone_file, 0) << calls;
  }
}

}  // namespace
}  // namespace trovane::e2e
