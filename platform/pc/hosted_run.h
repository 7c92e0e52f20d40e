// The run of the program on a hosted machine (POSIX, Windows): the same on
// both, so that a backend only says which machine it builds.
#ifndef TROVANE_PLATFORM_PC_HOSTED_RUN_H_
#define TROVANE_PLATFORM_PC_HOSTED_RUN_H_

#include "platform/platform.h"

namespace trovane {

// Runs `program` on `machine` and gives the machine back (terminal or
// console modes) on every way out. Nothing should leave the program by an
// exception; if something does, the machine is given back before the C++
// runtime reports it and aborts. Only the hosted backends include this:
// it needs exceptions.
template <class Machine>
int RunOnHostedMachine(Machine& machine, int (*program)(Platform&)) {
  Platform platform = machine.platform();
  int code = 0;
  try {
    code = program(platform);
  } catch (...) {
    machine.Restore();
    throw;
  }
  machine.Restore();
  return code;
}

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_HOSTED_RUN_H_
