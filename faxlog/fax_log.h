// The fax log reader: finds BGFAX's reception log through the BGFAX
// variable and reads it to its last line.
#ifndef TROVANE_FAXLOG_FAX_LOG_H_
#define TROVANE_FAXLOG_FAX_LOG_H_

#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// The log's name, put behind the BGFAX value with nothing tested, added or
// removed.
inline constexpr char kFaxLogName[] = "\\FAXIN.LOG";

// The log path: the value of BGFAX followed by kFaxLogName.
Text BuildFaxLogPath(Runtime& runtime);

// Opens the log read-only on channel 1, reads it line by line to its end,
// closes all files and returns the last line. The log is never written or
// locked. Every failure raises: path refused (64, 68), open refused (76,
// 70/75, 53), fewer than two lines (62), a line too long (5), a read
// refused (access rule, or the device-level table).
Text ReadFaxLog(Runtime& runtime);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_FAX_LOG_H_
