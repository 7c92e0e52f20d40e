#include "platform/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/fatal_signals.h"
#include "platform/posix/interrupted.h"

namespace trovane::posix {

namespace {

// DEC private mode 25 (DECTCEM): text cursor enable.
constexpr char kShowCursor[] = "\x1b[?25h";

// The saved state lives outside the object so that the signal handler and
// the exit hook can reach it with async-signal-safe calls only. One
// terminal is taken per process.
struct SavedState {
  int fd = -1;
  termios settings{};
  volatile sig_atomic_t raw = 0;            // settings need putting back
  volatile sig_atomic_t cursor_hidden = 0;  // ?25h needs sending
  volatile sig_atomic_t handlers = 0;       // dispositions need giving back
};

SavedState g_saved;

// Only async-signal-safe calls: tcsetattr and write.
void RestoreSettingsAndCursor() {
  const int fd = g_saved.fd;
  if (fd < 0) return;
  if (g_saved.cursor_hidden) {
    ssize_t ignored = write(fd, kShowCursor, sizeof kShowCursor - 1);
    (void)ignored;
    g_saved.cursor_hidden = 0;
  }
  if (g_saved.raw) {
    tcsetattr(fd, TCSANOW, &g_saved.settings);
    g_saved.raw = 0;
  }
}

void RestoreDispositions() {
  if (!g_saved.handlers) return;
  GiveBackFatalSignals();
  g_saved.handlers = 0;
}

void RestoreAtExit() {
  RestoreSettingsAndCursor();
  RestoreDispositions();
}

}  // namespace

PosixTerminal::PosixTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  Take(fd, true, true);
}

PosixTerminal::PosixTerminal(int fd) {
  Take(fd, false, false);
}

void PosixTerminal::Take(int fd, bool owned, bool foreground_only) {
  termios settings{};
  // A background job would be stopped by SIGTTOU at the first change of
  // the settings; it leaves the terminal alone instead.
  const bool background = foreground_only && tcgetpgrp(fd) != getpgrp();
  if (tcgetattr(fd, &settings) != 0 || background || g_saved.fd >= 0) {
    if (owned) close(fd);
    return;
  }
  fd_ = fd;
  owned_ = owned;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 1) {
    width_ = size.ws_col;
    height_ = size.ws_row;
  }

  g_saved.fd = fd;
  g_saved.settings = settings;
  // A signal that ends the run gives the terminal back first (see
  // fatal_signals.h); taken before the settings change.
  AddGiveBackStep(RestoreSettingsAndCursor);
  TakeFatalSignals();
  g_saved.handlers = 1;
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(RestoreAtExit) == 0;

  termios raw = settings;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                   IXON | IXOFF);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed before the start stay waiting.
  if (tcsetattr(fd, TCSANOW, &raw) == 0) g_saved.raw = 1;
}

PosixTerminal::~PosixTerminal() {
  Restore();
  if (fd_ >= 0) {
    if (g_saved.fd == fd_) g_saved.fd = -1;
    if (owned_) close(fd_);
  }
}

bool PosixTerminal::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  // A terminal that answers EINTR or EAGAIN to every try is given up on
  // after a bounded number of them, as any other interrupted call.
  int refusals = 0;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if ((errno == EINTR || errno == EAGAIN) &&
          ++refusals < kInterruptedTries) {
        continue;
      }
      return false;
    }
    refusals = 0;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void PosixTerminal::NoteCursorHidden(bool hidden) {
  if (fd_ >= 0) g_saved.cursor_hidden = hidden ? 1 : 0;
}

void PosixTerminal::Restore() {
  if (fd_ < 0 || g_saved.fd != fd_) return;
  RestoreSettingsAndCursor();
  RestoreDispositions();
}

}  // namespace trovane::posix
