// The Windows machine: built here, its console modes given back here.
#include "platform/host.h"
#include "platform/win32/win32_platform.h"

namespace trovane {

int RunOnHost(int argc, char** argv, int (*program)(Platform&)) {
  Win32Platform machine(argc, argv);
  Platform platform = machine.platform();
  int code = 0;
  try {
    code = program(platform);
  } catch (...) {
    // Nothing should get here; if something does, the console is given
    // back before the runtime reports it and aborts.
    machine.Restore();
    throw;
  }
  machine.Restore();
  return code;
}

}  // namespace trovane
