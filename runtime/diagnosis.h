// What a run says of itself and how it ends: the start-up check, the normal
// end, the fatal stop (the report, the close of the open files, the key
// prompt, what the start-up check changed put back), the line on standard
// error, and the run's Diagnosis, which only these write (runtime.h).
#ifndef TROVANE_RUNTIME_DIAGNOSIS_H_
#define TROVANE_RUNTIME_DIAGNOSIS_H_

#include <string_view>

#include "base/failure.h"
#include "runtime/file_in_hand.h"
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
// else has been changed then, and the run ends with kExitMachineTooOld.
// Otherwise sets up the device-error interception, settles the console flags,
// saves the Ctrl-Break checking and switches it off for the run, and records
// the version (kRun).
StartUp StartUpCheck(Runtime& runtime);

// The line standard error gets for a failure: "trovane: ", the task the run
// is for and ": " (when it has one), the file in hand and where its path
// came from, ": ", the failure's message, the host's line end.
//   trovane: task 01: C:\BBS\FAXIN.LOG (/bbs/FAXIN.LOG, from BGFAX): File not
//   found
// The task lets a log of failures from several lines (tasks) say which one
// failed. The host path is named where it differs from the DOS path; a path
// not yet prepared is named as given; bytes below 20h and 7Fh show as <1B>.
// With no file in hand the message stands alone after the task.
Text FailureLine(const FileInHand& in_hand, Disk& disk, const Text& message,
                 const char* line_end, std::string_view task = {});

// A run that is lines of text and no screen (the listing), in place of the
// start-up check: the version read, and a device that fails answered
// "fail" by the program, not by a prompt on the screen.
void StartTextRun(Runtime& runtime);

// Its end, once what it read is written: `problem` (none when empty) on
// standard error, naming the file in hand; the file in hand forgotten and
// the device errors no longer intercepted.
void EndTextRun(Runtime& runtime, const Text& problem);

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

#endif  // TROVANE_RUNTIME_DIAGNOSIS_H_
