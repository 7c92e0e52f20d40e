// Runs the real program as a scheduler or a BBS front end would: no
// terminal at all (a session of its own, so /dev/tty cannot be opened and
// nothing is drawn or waited for), standard input from /dev/null, standard
// output and standard error into files. Runs can be started side by side,
// waited for with a time limit, and killed at any moment. Scratch
// directories and file reading come from tmux_harness.h.
//
// Typical use:
//
//   ScratchDir dir;
//   RunResult run = RunTrovane({.args = {"01"},
//                               .env = {"BGFAX=" + DosPath(dir.path())}});
//   EXPECT_EQ(run.exit_code, 0) << run.Describe();
#ifndef TROVANE_TESTS_E2E_RUN_BINARY_H_
#define TROVANE_TESTS_E2E_RUN_BINARY_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace trovane::e2e {

// The DOS spelling of a host path, as BGFAX and MCMAIL hold it: the POSIX
// backend's drive C: is the host's root, and "/" becomes "\".
std::string DosPath(const std::string& host_path);

struct RunOptions {
  // The arguments after the program's name, as bytes.
  std::vector<std::string> args;
  // The whole environment, "NAME=value" entries as bytes; nothing else is
  // passed on.
  std::vector<std::string> env;
  // The working directory; empty for the test's own.
  std::string cwd = "/";
  // A command the program runs under (strace, prlimit, a shell that sets
  // a signal's disposition), its first word a full path; the program and
  // its arguments follow its last word. Empty: the program itself.
  std::vector<std::string> wrapper = {};
  // A run still going after this long is killed and counts as hung.
  std::chrono::milliseconds timeout{10000};
};

struct RunResult {
  bool started = false;
  bool timed_out = false;  // killed after the time limit
  int exit_code = -1;      // when it exited
  int signal = 0;          // when a signal ended it
  std::string out;         // everything it wrote to standard output
  std::string err;         // and to standard error
  std::chrono::milliseconds elapsed{0};

  // A line for failure messages: how it ended, what it wrote.
  std::string Describe() const;
};

// One run of the program, started by the constructor. Its output goes to
// files under `output_dir`, named after `name`.
class TrovaneProcess {
 public:
  TrovaneProcess(const RunOptions& options, const std::string& output_dir,
                 const std::string& name = "run");
  // A run still going is killed and reaped.
  ~TrovaneProcess();
  TrovaneProcess(const TrovaneProcess&) = delete;
  TrovaneProcess& operator=(const TrovaneProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Sends a signal (the run may have ended already; that is no error).
  void Kill(int signal_number);
  // Waits for the end, up to the options' time limit (then SIGKILL and
  // timed_out), and collects the output. Once only.
  RunResult Wait();

 private:
  RunOptions options_;
  std::string out_path_;
  std::string err_path_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::chrono::steady_clock::time_point start_;
};

// Runs the program once and waits for it.
RunResult RunTrovane(const RunOptions& options);

// Runs the program once for each of `runs`, `at_once` of them side by
// side, and gives the results in the order of `runs`.
std::vector<RunResult> RunTrovaneEach(const std::vector<RunOptions>& runs,
                                      size_t at_once = 8);

}  // namespace trovane::e2e

#endif  // TROVANE_TESTS_E2E_RUN_BINARY_H_
