// The System of the POSIX backend: the command line as a DOS command tail,
// the environment, the date, the Ctrl-Break state as the dispositions of
// SIGINT and SIGQUIT, and the standard handles 0 and 1.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_SYSTEM_H_
#define TROVANE_PLATFORM_POSIX_POSIX_SYSTEM_H_

#include <signal.h>

#include <ctime>

#include "platform/platform.h"

namespace trovane::posix {

// The arguments as DOS would have passed them in the PSP: a space, the
// arguments joined by single spaces, cut to 126 bytes, then CR. Without
// arguments just the CR.
Text CommandTailFromArguments(int argc, const char* const* argv);

// Puts the null device on each of the standard handles 0, 1 and 2 that is
// closed, so that the program's own opens (the terminal, the log, the
// Lastuser file) never take one of those numbers and are then taken for
// standard input or output. Called first, before anything is opened. A
// closed handle thus counts as redirected to the null device: input at its
// end, output gone. Returns a bit (1 << handle) for each one it filled.
int FillClosedStandardHandles();

// The local date at `now`, in the zone TZ or /etc/localtime names; 1980-01-01,
// DOS's first day, where the C library cannot tell it.
CalendarDate LocalDateAt(std::time_t now);

// System::ByToday at `now`. The days that are the local date in one zone
// or another are the two days either side of the date in UTC, as no zone
// is 25 hours or more away from UTC (POSIX's TZ allows no more): they are
// worked out without the zone's file, which only the day itself needs.
int ByDateAt(std::time_t now, DateRule rule, const Text& text);

class PosixSystem : public System {
 public:
  PosixSystem(int argc, const char* const* argv);
  ~PosixSystem() override;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  Text CommandTail() override { return tail_; }
  std::vector<Text> Environment() override;
  Text Variable(std::string_view name) override;
  // DOS 5.00: the backend has what sharing modes need.
  DosVersion Version() override { return DosVersion{5, 0}; }
  CalendarDate Today() override;
  int ByToday(DateRule rule, const Text& text) override;
  // On at start; off means SIGINT and SIGQUIT are ignored, and switching
  // it on again puts their dispositions back as they were.
  bool BreakChecking() override { return break_checking_; }
  void SetBreakChecking(bool on) override;
  // Device errors arrive as errno values; there is nothing to intercept.
  void InterceptDeviceErrors(bool) override {}
  // A standard handle is the console when it is the terminal that serves
  // as screen and keyboard (see SetConsoleTerminal).
  bool StdinIsConsole() override;
  bool StdoutIsConsole() override;
  // The descriptor of the terminal that is the screen and keyboard, -1 when
  // there is none. From then on a handle that is some other terminal, or
  // any terminal when there is none (a job in the background, a session
  // without one), counts as redirected: what goes to it must not be drawn
  // into a screen that nobody sees. Before it is called, any terminal
  // counts.
  void SetConsoleTerminal(int fd) { console_fd_ = fd; }
  DosError WriteStdout(const char* bytes, size_t n) override;
  // No DOS character output: the console writes the report itself.
  bool HasCharacterOutput() override { return false; }
  void CharacterOutput(const char* bytes, size_t n) override {
    (void)bytes;
    (void)n;
  }
  int ReadStdin() override;
  // About a quarter of a second.
  void ShortPause() override;
  // The terminal driver turns LF into CR LF; files and pipes want LF.
  const char* HostLineEnd() override { return "\n"; }
  // UTF-8 in a UTF-8 locale, else ASCII stand-ins (the screen's choice).
  Text HostText(const Text& cp437) override;
  // The same test as for handles 0 and 1.
  bool StderrIsScreen() override;
  void WriteStderr(const char* bytes, size_t n) override;
  // Every signal that can be blocked is, from the first HoldSignals to the
  // last LetSignalsIn; then the mask the run had is put back, and what came
  // meanwhile is delivered. SIGKILL and SIGSTOP cannot be held.
  void HoldSignals() override;
  void LetSignalsIn() override;
  void EndRunOnClosedOutput() override;

 private:
  Text tail_;
  bool utf8_;
  bool IsConsole(int fd) const;
  static DosError WriteAll(int fd, const char* bytes, size_t n);

  static constexpr int kAnyTerminal = -2;
  int console_fd_ = kAnyTerminal;
  bool break_checking_ = true;
  struct sigaction saved_interrupt_ = {};
  struct sigaction saved_quit_ = {};
  struct sigaction saved_pipe_ = {};
  struct sigaction saved_file_size_ = {};
  int signals_held_ = 0;
  sigset_t mask_before_hold_ = {};
};

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_POSIX_SYSTEM_H_
