// The whole POSIX machine, built once by RunOnHost (posix_host.cc): the
// controlling terminal as screen and keyboard, the file system as drive
// C:, the process as DOS sees it.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_PLATFORM_H_
#define TROVANE_PLATFORM_POSIX_POSIX_PLATFORM_H_

#include "platform/platform.h"
#include "platform/posix/posix_disk.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_screen.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/terminal.h"

namespace trovane::posix {

class PosixPlatform {
 public:
  PosixPlatform(int argc, const char* const* argv)
      : closed_handles_(FillClosedStandardHandles()),
        system_(argc, argv),
        screen_(terminal_, StyleOfThisProcess()),
        keyboard_(terminal_) {
    system_.SetConsoleTerminal(terminal_.fd());
  }
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Platform platform() { return Platform{system_, disk_, screen_, keyboard_}; }

  // The standard handles that were closed at start (a bit per handle).
  int closed_handles() const { return closed_handles_; }

  // Gives the terminal back (raw mode off, cursor shown); safe to repeat.
  void Restore() { terminal_.Restore(); }

 private:
  // The signals that would end the run are taken by whatever has something
  // to give back when one does (fatal_signals.h): the terminal before it
  // is touched, the disk before it makes a file. A run with neither, its
  // screen text redirected to an existing file, leaves them as they were.

  // Before anything is opened: no file of ours may become handle 0, 1 or 2.
  int closed_handles_;
  // The terminal first: it is given back last, after everything drawn on it.
  PosixTerminal terminal_;
  PosixSystem system_;
  PosixDisk disk_;
  PosixScreen screen_;
  PosixKeyboard keyboard_;
};

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_POSIX_PLATFORM_H_
