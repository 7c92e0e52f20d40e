// Runs the real program on a pseudo-terminal of its own, which is its
// controlling terminal and its standard handles, and keeps every byte the
// program sends to that terminal: for what a capture of the screen cannot
// show (the bytes themselves, a terminal that hangs up, handles closed
// before the start).
//
// Typical use:
//
//   PtyProcess run({.args = {}, .env = {"TERM=xterm"}, .ignore_hangup = true});
//   ASSERT_TRUE(run.WaitForOutput("Press ENTER"));
//   run.HangUp();
//   RunResult end = run.Wait();
#ifndef TROVANE_TESTS_E2E_PTY_RUN_H_
#define TROVANE_TESTS_E2E_PTY_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_binary.h"

namespace trovane::e2e {

struct PtyOptions {
  // The arguments after the program's name.
  std::vector<std::string> args;
  // The whole environment; nothing else is passed on.
  std::vector<std::string> env;
  std::string cwd = "/";
  int width = 80;
  int height = 25;
  // SIGHUP ignored, as nohup leaves it.
  bool ignore_hangup = false;
  // Standard handles closed before the start (1 << handle each).
  int closed_handles = 0;
  // The terminal's output processing off, so that the bytes read back are
  // the bytes the program sent (no LF made CR LF on the way).
  bool output_unchanged = false;
  // A command the program runs under, as RunOptions::wrapper.
  std::vector<std::string> wrapper = {};
};

class PtyProcess {
 public:
  explicit PtyProcess(const PtyOptions& options);
  // A run still going is killed and reaped.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The process started: the program, or the wrapper it runs under.
  pid_t pid() const { return pid_; }
  // Reads what the program sends until `text` is among it; false after the
  // timeout.
  bool WaitForOutput(
      const std::string& text,
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Everything the program has sent to the terminal so far.
  const std::string& output() const { return output_; }
  // Types bytes at the keyboard.
  void Type(const std::string& bytes);
  // The terminal goes away, as when its window is closed: the far side is
  // closed, and the program's side hangs up.
  void HangUp();
  // Waits for the end, reading the output on the way; after the timeout the
  // run is killed and counts as hung. `out` holds what reached the
  // terminal.
  RunResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  // Takes what the terminal holds, waiting up to timeout_ms for it.
  void Drain(int timeout_ms);

  int far_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace trovane::e2e

#endif  // TROVANE_TESTS_E2E_PTY_RUN_H_
