// The log a run reads its faxes from: BGFAX's FAXIN.LOG, or, in the builds
// that have them (not the MS-DOS one), a Linux fax receiver's log.
#ifndef TROVANE_APP_FAX_SOURCE_H_
#define TROVANE_APP_FAX_SOURCE_H_

#include "app/task_designator.h"
#include "platform/platform.h"
#if TROVANE_RECEIVERS
#include "faxlog/receiver_log.h"
#endif

namespace trovane {

#if TROVANE_RECEIVERS
// A receiver's log as the command line names it: the variable its place
// comes from, its path, and how its lines become faxes.
struct ReceiverSource {
  const char* variable;
  Text path;
  ReceptionOfLine reception;
};

// For `--from hylafax` or `--from mgetty` (not BGFAX).
ReceiverSource ReceiverOf(System& system, const CommandLine& command_line);
#endif

// What a run says of the lines of a receiver's log it skipped, "skipped 2
// lines of the hylafax log not of its format".
Text SkippedLine(const CommandLine& command_line, int64_t skipped);

}  // namespace trovane

#endif  // TROVANE_APP_FAX_SOURCE_H_
