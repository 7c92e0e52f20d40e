// The task designator: which Mcmail task the run is for, and what the
// command line asks of the run.
#ifndef TROVANE_APP_TASK_DESIGNATOR_H_
#define TROVANE_APP_TASK_DESIGNATOR_H_

#include "platform/platform.h"

namespace trovane {

// Forms the designator from the raw DOS command tail: leading spaces (and
// only spaces) skipped, the bytes up to the first CR or NUL, a-z upper-cased.
// Trailing spaces stay. Empty selects the usage run.
Text TaskDesignator(const Text& command_tail);

// What a run is asked to do.
enum class Request { kTransfer, kUsage, kVersion, kDryRun, kList, kRefused };

// The command line as the run reads it: formed once, at start, from the
// tail, since nothing changes the tail while the program runs.
struct CommandLine {
  Request request = Request::kUsage;
  // The task designator; what the transfer run names its file by.
  Text designator;
  // The usage was asked for by name (--help, -h, /?), not by an empty tail.
  bool asks_help = false;
  // kRefused: why, as one line for standard error without the program's
  // name and the line end ("unknown option --verbose; ...").
  Text refusal;
};

// The transfer run for a non-empty designator, except for the requests
// both DOS and POSIX users type to learn how a program is called: the usage
// screen for "--help", "-h", "-?" and "/?", the version line for
// "--version", "-v" and "-V". Each counts only as the whole tail after its
// leading spaces, up to the CR (or NUL), in exactly that spelling. An empty
// designator is the usage run.
//
// "--dry-run" and "--list" come first, followed by a space and the task:
// the designator is formed from what follows them, as from a whole tail.
//
// A word of the tail (the bytes between spaces) that begins with "-" is an
// option, never part of a task: a tail with one the program does not take
// there is refused, so that a mistyped option ("-version", "-H") cannot
// append a record to the file of the task its last letter names. No task
// begins with "-"; "/h", "xh" and every other word keep their meaning.
CommandLine ReadCommandLine(const Text& command_tail);

// ReadCommandLine's request alone.
Request RequestOf(const Text& command_tail);

}  // namespace trovane

#endif  // TROVANE_APP_TASK_DESIGNATOR_H_
