// The System of the POSIX backend: the command line as a DOS command tail,
// the environment, the date, the Ctrl-Break state as the dispositions of
// SIGINT and SIGQUIT, and the standard handles 0 and 1.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_SYSTEM_H_
#define TROVANE_PLATFORM_POSIX_POSIX_SYSTEM_H_

#include <signal.h>

#include "platform/platform.h"

namespace trovane::posix {

// The arguments as DOS would have passed them in the PSP: a space, the
// arguments joined by single spaces, cut to 126 bytes, then CR. Without
// arguments just the CR.
Text CommandTailFromArguments(int argc, const char* const* argv);

class PosixSystem : public System {
 public:
  PosixSystem(int argc, const char* const* argv);
  ~PosixSystem() override;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  Text CommandTail() override { return tail_; }
  std::vector<Text> Environment() override;
  // DOS 5.00: the backend has what sharing modes need.
  DosVersion Version() override { return DosVersion{5, 0}; }
  int CurrentYear() override;
  // On at start; off means SIGINT and SIGQUIT are ignored, and switching
  // it on again puts their dispositions back as they were.
  bool BreakChecking() override { return break_checking_; }
  void SetBreakChecking(bool on) override;
  // Device errors arrive as errno values; there is nothing to intercept.
  void InterceptDeviceErrors(bool) override {}
  bool StdinIsConsole() override;
  bool StdoutIsConsole() override;
  void WriteStdout(const char* bytes, size_t n) override;
  int ReadStdin() override;
  // About a quarter of a second.
  void ShortPause() override;

 private:
  Text tail_;
  bool break_checking_ = true;
  struct sigaction saved_interrupt_ = {};
  struct sigaction saved_quit_ = {};
  struct sigaction saved_pipe_ = {};
};

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_POSIX_SYSTEM_H_
