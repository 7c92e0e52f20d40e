// The command line: the options a run is called with, and the task
// designator, which Mcmail task the run is for.
#ifndef TROVANE_APP_TASK_DESIGNATOR_H_
#define TROVANE_APP_TASK_DESIGNATOR_H_

#include "platform/platform.h"

namespace trovane {

// Forms the designator from the raw DOS command tail: leading spaces (and
// only spaces) skipped, the bytes up to the first CR or NUL, a-z upper-cased.
// Trailing spaces stay. Empty selects the usage run.
Text TaskDesignator(const Text& command_tail);

// What a run is asked to do.
enum class Request { kTransfer, kUsage, kVersion, kList, kRefused };

// The fax receiver whose log the run reads (--from).
enum class FaxSource { kBgfax, kHylafax, kMgetty };

// The name --from takes for a receiver ("hylafax").
const char* FaxSourceName(FaxSource source);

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
  bool dry_run = false;   // with kTransfer: --dry-run
  bool catch_up = false;  // with kTransfer: --catch-up
  FaxSource source = FaxSource::kBgfax;
  Text device;  // --device; empty: the receiver's default
};

// The transfer run for a non-empty designator, except for the requests
// both DOS and POSIX users type to learn how a program is called: the usage
// screen for "--help", "-h", "-?" and "/?", the version line for
// "--version", "-v" and "-V". Each counts only as the whole tail after its
// leading spaces, up to the CR (or NUL), in exactly that spelling. An empty
// designator is the usage run.
//
// Options stand before the task, in any order: "--dry-run" and
// "--catch-up" (alone or together), "--list" (with no other), "--from
// NAME" (bgfax, hylafax or mgetty) and "--device NAME", whose value is the
// next word or follows a "=" ("--from=mgetty"), the last one where an
// option is given again; --device needs a --from other than bgfax. The
// designator is formed from what follows the options, as from a whole
// tail.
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
