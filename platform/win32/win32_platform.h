// The real machine on Windows: the four services, built once by RunOnHost
// (win32_host.cc). Console modes changed for the run are put back by
// Restore, which the hosted run (platform/pc/hosted_run.h) calls on every
// way out, and by the destructor.
#ifndef TROVANE_PLATFORM_WIN32_WIN32_PLATFORM_H_
#define TROVANE_PLATFORM_WIN32_WIN32_PLATFORM_H_

#include "platform/platform.h"
#include "platform/win32/win32_disk.h"
#include "platform/win32/win32_keyboard.h"
#include "platform/win32/win32_screen.h"
#include "platform/win32/win32_system.h"

namespace trovane::win32 {

class Win32Platform {
 public:
  // The command tail and the environment come from the process itself, as
  // Windows keeps them; the arguments main received are not needed.
  Win32Platform(int /*argc*/, const char* const* /*argv*/) {}
  ~Win32Platform() { Restore(); }
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Platform platform() { return Platform{system_, disk_, screen_, keyboard_}; }

  // Sends what is drawn, shows the cursor if it is still hidden and gives
  // the console its input mode back. The program's own end of run has done
  // the rest; safe to repeat, and to call before leaving the process with
  // exit().
  void Restore() {
    screen_.Restore();
    keyboard_.Restore();
  }

 private:
  Win32System system_;
  Win32Disk disk_;
  Win32Screen screen_;
  Win32Keyboard keyboard_;
};

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN32_PLATFORM_H_
