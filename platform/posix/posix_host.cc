// The POSIX machine: built here, given back here on every way out that
// returns (the signal handlers give it back on the others).
#include "platform/host.h"
#include "platform/pc/hosted_run.h"
#include "platform/posix/fatal_signals.h"
#include "platform/posix/posix_platform.h"

namespace trovane {

int RunOnHost(int argc, char** argv, int (*program)(Platform&)) {
  // Before anything of the run is built.
  MemoryReserve::Take();
  // The run is the whole process.
  posix::KeepFatalSignalsToTheEnd();
  posix::PosixPlatform machine(argc, argv);
  return RunOnHostedMachine(machine, program);
}

}  // namespace trovane
