// The fax log reader: BGFAX's reception log, found through the BGFAX
// variable, read to its last line.
#ifndef TROVANE_FAXLOG_FAX_LOG_H_
#define TROVANE_FAXLOG_FAX_LOG_H_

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

// Prepares `path` (the log path) and opens the log read-only on channel 1,
// reads it line by line to its end, closes all files and returns the last line.
// The log is never written or locked. Every failure raises: path refused (64,
// 68), open refused (76, 70/75, 53), fewer than two lines (62), a line too long
// (5), a read refused (access rule, or the device-level table).
Text ReadFaxLog(Runtime& runtime, const Text& path);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_FAX_LOG_H_
