// The fax log reader: BGFAX's reception log, found through the BGFAX
// variable, read to its last line.
#ifndef TROVANE_FAXLOG_FAX_LOG_H_
#define TROVANE_FAXLOG_FAX_LOG_H_

#include "faxlog/line_reader.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// The log's name, put behind the BGFAX value with nothing tested, added or
// removed.
inline constexpr char kFaxLogName[] = "\\FAXIN.LOG";

// Where the log path comes from, as a failure line names it.
inline constexpr const char kFromBgfax[] = "BGFAX";

// The log path: the value of BGFAX (empty when it is absent; one trailing
// separator dropped, DirectoryForJoin) followed by kFaxLogName.
Text BuildFaxLogPath(const Text& bgfax_value);

// The log path by the system's BGFAX variable, as a run takes it.
Text FaxLogPath(System& system);

// Prepares `path` (the log path) and opens the log read-only on channel 1,
// reads it line by line to its end, closes all files and returns the last line.
// The log is never written or locked. Every failure raises: path refused (64,
// 68), open refused (76, 70/75, 53), fewer than two lines (62), a line too long
// (5), a read refused (access rule, or the device-level table).
Text ReadFaxLog(Runtime& runtime, const Text& path);

// The log taken up for a run that reads it line by line: the path
// prepared and noted, the log opened as ReadFaxLog opens it, and left open
// as OpenFiles::log (its close is the caller's, or the close step's). The
// same failures as ReadFaxLog's open.
void OpenFaxLog(Runtime& runtime, const Text& path);

// Reads the open log from byte `from` (0, or the `next` of a line handed
// on before, then with `after_cr`) up to byte `up_to` or its end, handing
// every line to `visitor`. Returns the offset where the reading ended: the
// log's end as it saw it. The first reading (from 0, to the end) reads on
// from where the open left the log. A line too long and a read refused
// raise as in ReadFaxLog; a log of fewer than two lines is read as it is.
int64_t ReadFaxLogLines(Runtime& runtime, int64_t from, bool after_cr,
                        int64_t up_to, LineVisitor& visitor);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_FAX_LOG_H_
