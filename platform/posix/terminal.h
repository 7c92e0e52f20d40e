// The controlling terminal, /dev/tty, as the PC's screen and keyboard:
// independent of where standard input and output are redirected.
//
// How main builds the screen and keyboard (the terminal first, and it
// outlives both):
//
//   PosixTerminal terminal;             // opens /dev/tty, raw mode
//   PosixScreen screen(terminal);       // the cell grid drawn on it
//   PosixKeyboard keyboard(terminal);   // keys decoded from it
//   ...
//   terminal.Restore();                 // at the end; the destructor and
//                                       // SIGTERM/SIGHUP do it as well
//
// At construction the terminal's settings are saved and it is put into raw
// mode for the whole run: no echo, no line editing, no signal keys, no CR
// translation, no XON/XOFF, so keys typed during the run wait as the PC's
// type-ahead and Ctrl+C arrives as the byte 03h. Type-ahead already waiting
// is kept. Output processing is left as it was: the screen sends absolute
// cursor moves only.
//
// The saved settings, the cursor's visibility and the signal dispositions
// are put back on every way out: Restore (safe to repeat), the destructor,
// exit(), and any signal that would end the run, whose handler restores
// and then dies by the same signal (see fatal_signals.h).
//
// With no terminal to open (a cron job, CI), or when the process is not in
// the terminal's foreground process group (a job started with '&', which
// would be stopped by SIGTTOU on touching the terminal), present() is false:
// the screen is a grid in memory that nobody sees and no key ever arrives.
#ifndef TROVANE_PLATFORM_POSIX_TERMINAL_H_
#define TROVANE_PLATFORM_POSIX_TERMINAL_H_

#include <string_view>

#include "platform/pc/cell_grid.h"

namespace trovane::posix {

class PosixTerminal {
 public:
  // Takes the terminal and switches it to raw mode.
  PosixTerminal();
  // Takes the terminal at an already open descriptor instead of /dev/tty,
  // whatever its process group (for tests on a pseudo-terminal). The
  // descriptor stays the caller's.
  explicit PosixTerminal(int fd);
  ~PosixTerminal();

  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // There is a terminal to draw on and to read keys from.
  bool present() const { return fd_ >= 0; }
  // Its descriptor, -1 when there is none.
  int fd() const { return fd_; }
  // Size found at start (TIOCGWINSZ); 80 by 25 when it cannot be known.
  int width() const { return width_; }
  int height() const { return height_; }

  // Sends all the bytes in one write where the terminal takes them so;
  // false when the terminal is gone.
  bool Write(std::string_view bytes);
  // Keeps track of what the cursor is, so that restoring can show it again.
  void NoteCursorHidden(bool hidden);

  // Puts back the saved settings, shows the cursor if it was hidden and
  // puts back the signal dispositions. Safe to repeat; after it the
  // terminal is still drawn on, but is no longer in raw mode.
  void Restore();

 private:
  // Starts the run on the terminal at fd (shared by both constructors).
  void Take(int fd, bool owned, bool foreground_only);

  int fd_ = -1;
  bool owned_ = false;
  int width_ = kPcWidth;
  int height_ = kPcHeight;
};

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_TERMINAL_H_
