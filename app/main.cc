// The only place that builds the real machine, then runs the program on it.
#include "app/program.h"
#include "console/console.h"
#include "runtime/channels.h"
#include "runtime/runtime.h"

#ifdef _WIN32
#include "platform/win32/win32_platform.h"
using Machine = trovane::Win32Platform;
#else
#include "platform/posix/posix_platform.h"
using Machine = trovane::PosixPlatform;
#endif

int main(int argc, char** argv) {
  Machine machine(argc, argv);
  trovane::Platform platform = machine.platform();
  // The console and the channel table live outside the program's failure
  // handling, so that unwinding never closes or draws behind its back.
  trovane::Console console(platform);
  trovane::Channels channels;
  trovane::Runtime runtime{platform, console, channels};
  int code = 0;
  try {
    code = trovane::RunProgram(runtime);
  } catch (...) {
    // Nothing should get here; if something does, the terminal is given
    // back before the runtime reports it and aborts.
    machine.Restore();
    throw;
  }
  machine.Restore();
  return code;
}
