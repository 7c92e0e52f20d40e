// The Windows machine: built here, its console modes given back here.
#include "platform/host.h"
#include "platform/pc/hosted_run.h"
#include "platform/win32/win32_platform.h"

namespace trovane {

int RunOnHost(int argc, char** argv, int (*program)(Platform&)) {
  // Before anything of the run is built.
  MemoryReserve::Take();
  win32::Win32Platform machine(argc, argv);
  return RunOnHostedMachine(machine, program);
}

}  // namespace trovane
