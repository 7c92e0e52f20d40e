// The one way out after a failure: the report, the close of the open files,
// the key prompt, and what the start-up check changed put back.
#ifndef TROVANE_RUNTIME_FATAL_STOP_H_
#define TROVANE_RUNTIME_FATAL_STOP_H_

#include "base/failure.h"
#include "runtime/runtime.h"

namespace trovane {

// The 8-character module name every failure report prints.
inline constexpr const char* kModuleName = "TROVANE ";

// One failure report through DOS standard output: a line end, the message,
// " in module TROVANE  at address SSSS:OOOO", a line end. Each line end
// moves the console's logical cursor as well.
void WriteFailureReport(Runtime& runtime, int number, CallSite site);

// Reports the failure, closes every open file (a failure while doing so is
// reported with its own number and the first report's call site, and that
// file counts as closed and is given back unwritten), shows the key prompt when
// standard input and output are both the console, and puts back the start-up
// state. Returns the process's exit code: the error number, 255 for one outside
// 1-255.
int FatalStop(Runtime& runtime, int number, CallSite site);

// The exit code of a run that failed with error `number`: the number
// itself, 255 for one outside 1-255 (exit codes are one byte, and a failure
// must not read as success).
int ExitCodeOf(int number);

// Ctrl-Break checking as it was found, device-error interception off, the
// cursor shown in its shape from start at the logical cursor. The same at
// the end of a run and after the fatal stop; safe to repeat.
void RestoreStartUpState(Runtime& runtime);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_FATAL_STOP_H_
