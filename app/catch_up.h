// The catch-up run: one record for every fax of the log after the last one
// the task's Lastuser file holds, so that no fax is missed or carried over
// twice, however many came between two runs and however often it runs.
#ifndef TROVANE_APP_CATCH_UP_H_
#define TROVANE_APP_CATCH_UP_H_

#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// Reads the Lastuser file's last records and the log, shows the summary of
// the newest fax appended (or of the log's last fax when none is), and
// appends the faxes after the last one the file holds, in blocks of whole
// records. A `dry_run` changes nothing. Returns the run's own line, which
// says what was (or would be) appended and by which rule, for after the
// screen. Raises as a transfer does.
Text CatchUpRun(Runtime& runtime, const Text& designator, bool dry_run);

// What a dry run cannot know: another program may hold the file when the
// run comes (the run then waits for it, and fails if it is not let go);
// only the run's own open meets that.
inline constexpr char kIfNotHeld[] = " (if no other program holds it then)";

// A file as the run's own lines name it: the DOS path, and the host's path
// after it where that is another.
Text NamedFile(Disk& disk, const DiskPath& prepared);

}  // namespace trovane

#endif  // TROVANE_APP_CATCH_UP_H_
