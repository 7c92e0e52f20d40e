// The machine the program runs on, as each backend builds it.
#ifndef TROVANE_PLATFORM_HOST_H_
#define TROVANE_PLATFORM_HOST_H_

#include "platform/platform.h"

namespace trovane {

// Builds this backend's machine, runs `program` on it, gives the machine
// back as it was found (terminal modes, console modes, cursor) and returns
// the program's exit code. Each backend defines it in a file of its own;
// the build links exactly one.
int RunOnHost(int argc, char** argv, int (*program)(Platform&));

}  // namespace trovane

#endif  // TROVANE_PLATFORM_HOST_H_
