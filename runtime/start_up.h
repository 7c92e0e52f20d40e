// The start-up check: the first thing the program does.
#ifndef TROVANE_RUNTIME_START_UP_H_
#define TROVANE_RUNTIME_START_UP_H_

#include "runtime/runtime.h"

namespace trovane {

enum class StartUp { kRun, kEnd };

// The exit code of a machine the program cannot run on: a DOS older than
// 2.10 here, and a processor older than the 386 in the DOS program's start
// code (platform/dos/crt/start.cc), which has the same number. Not 0, so
// that a batch file does not take the refusal for a transfer; no failure
// report has it.
inline constexpr int kExitMachineTooOld = 3;

// Ends (kEnd) at once and silently on DOS 1.x, and with the line end and
// "Requires DOS 2.10 or later" on standard output on DOS 2.00-2.09; nothing
// else has been changed then, and the run ends with kExitMachineTooOld. Otherwise sets up the device-error
// interception, settles the console flags, saves the Ctrl-Break checking and
// switches it off for the run, and records the version (kRun).
StartUp StartUpCheck(Runtime& runtime);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_START_UP_H_
