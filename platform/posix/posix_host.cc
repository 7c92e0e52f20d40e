// The POSIX machine: built here, given back here on every way out that
// returns (the signal handlers give it back on the others).
#include "platform/host.h"
#include "platform/posix/posix_platform.h"

namespace trovane {

int RunOnHost(int argc, char** argv, int (*program)(Platform&)) {
  posix::PosixPlatform machine(argc, argv);
  Platform platform = machine.platform();
  int code = 0;
  try {
    code = program(platform);
  } catch (...) {
    // Nothing should get here; if something does, the terminal is given
    // back before the runtime reports it and aborts.
    machine.Restore();
    throw;
  }
  machine.Restore();
  return code;
}

}  // namespace trovane
