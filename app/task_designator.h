// The task designator: which Mcmail task the run is for.
#ifndef TROVANE_APP_TASK_DESIGNATOR_H_
#define TROVANE_APP_TASK_DESIGNATOR_H_

#include "platform/platform.h"

namespace trovane {

// Forms the designator from the raw DOS command tail: leading spaces (and
// only spaces) skipped, the bytes up to the first CR or NUL, a-z upper-cased.
// Trailing spaces stay. Empty selects the usage run.
Text TaskDesignator(const Text& command_tail);

// What a run is asked to do.
enum class Request { kTransfer, kUsage, kVersion };

// The transfer run for a non-empty designator, except for the requests
// both DOS and POSIX users type to learn how a program is called: the usage
// screen for "--help", "-h" and "/?", the version line for "--version".
// Each counts only as the whole tail after its leading spaces, up to the CR
// (or NUL), in exactly that spelling; no task is named so, as tasks are
// numbers. An empty designator is the usage run.
Request RequestOf(const Text& command_tail);

// The command line as the run reads it: formed once, at start, from the
// tail, since nothing changes the tail while the program runs.
struct CommandLine {
  Request request = Request::kUsage;
  // The task designator; what the transfer run names its file by.
  Text designator;
  // The usage was asked for by name (--help, -h, /?), not by an empty tail.
  bool asks_help = false;
};

CommandLine ReadCommandLine(const Text& command_tail);

}  // namespace trovane

#endif  // TROVANE_APP_TASK_DESIGNATOR_H_
