// The whole POSIX machine for `main`: the controlling terminal as screen and
// keyboard, the file system as drive C:, the process as DOS sees it.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_PLATFORM_H_
#define TROVANE_PLATFORM_POSIX_POSIX_PLATFORM_H_

#include "platform/platform.h"
#include "platform/posix/posix_disk.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_screen.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/terminal.h"

namespace trovane {

class PosixPlatform {
 public:
  PosixPlatform(int argc, const char* const* argv)
      : system_(argc, argv), screen_(terminal_), keyboard_(terminal_) {
    system_.SetConsoleTerminal(terminal_.fd());
  }
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Platform platform() { return Platform{system_, disk_, screen_, keyboard_}; }

  // Gives the terminal back (raw mode off, cursor shown); safe to repeat.
  void Restore() { terminal_.Restore(); }

 private:
  // The terminal first: it is given back last, after everything drawn on it.
  PosixTerminal terminal_;
  posix::PosixSystem system_;
  posix::PosixDisk disk_;
  PosixScreen screen_;
  PosixKeyboard keyboard_;
};

}  // namespace trovane

#endif  // TROVANE_PLATFORM_POSIX_POSIX_PLATFORM_H_
