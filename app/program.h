// The program from start-up check to exit.
#ifndef TROVANE_APP_PROGRAM_H_
#define TROVANE_APP_PROGRAM_H_

#include "app/task_designator.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// The whole program on a machine: the console and the open files made
// for the run, then RunProgram. What main hands to RunOnHost.
int RunOnPlatform(Platform& platform);

// Runs the start-up check, the transfer run or the usage run and the end of
// run, or the fatal stop after a failure. Returns the exit code: 0 after a
// normal end, the error number after a failure.
int RunProgram(Runtime& runtime);

// The main sequence proper: screen prepared, then the run the command line
// asks for. Raises a failure, or the end of input when redirected input
// ends.
// `run_line` takes the run's own line for after the screen, if it has one.
void MainSequence(Runtime& runtime, const CommandLine& command_line,
                  Text* run_line);

}  // namespace trovane

#endif  // TROVANE_APP_PROGRAM_H_
