// The only place that builds the real machine: the POSIX terminal, file
// system and process services, then the program on top of them.
#include "app/program.h"
#include "app/runtime.h"
#include "console/console.h"
#include "files/channels.h"
#include "platform/posix/posix_disk.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_screen.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/terminal.h"

int main(int argc, char** argv) {
  // The terminal first: it is put back last, after everything drawn on it.
  trovane::PosixTerminal terminal;
  trovane::posix::PosixSystem system(argc, argv);
  trovane::posix::PosixDisk disk;
  trovane::PosixScreen screen(terminal);
  trovane::PosixKeyboard keyboard(terminal);
  trovane::Platform platform{system, disk, screen, keyboard};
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
    terminal.Restore();
    throw;
  }
  terminal.Restore();
  return code;
}
