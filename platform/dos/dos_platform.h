// The whole DOS machine: built once, in the data segment, by RunOnHost.
#ifndef TROVANE_PLATFORM_DOS_DOS_PLATFORM_H_
#define TROVANE_PLATFORM_DOS_DOS_PLATFORM_H_

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_disk.h"
#include "platform/dos/dos_keyboard.h"
#include "platform/dos/dos_screen.h"
#include "platform/dos/dos_system.h"
#include "platform/platform.h"

namespace trovane::dos {

class DosPlatform {
 public:
  DosPlatform() : system_(critical_), disk_(critical_, system_.Version()) {}
  DosPlatform(const DosPlatform&) = delete;
  DosPlatform& operator=(const DosPlatform&) = delete;

  Platform platform() { return Platform{system_, disk_, screen_, keyboard_}; }

  // Whatever the run left behind: INT 24h gets its old vector back and a
  // hidden cursor is shown. Safe to repeat.
  void Restore() {
    critical_.Remove();
    screen_.Restore();
  }

 private:
  CriticalErrorHandler critical_;
  DosSystem system_;
  DosDisk disk_;
  DosScreen screen_;
  DosKeyboard keyboard_;
};

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_DOS_PLATFORM_H_
