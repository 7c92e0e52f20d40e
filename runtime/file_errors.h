// The rules that turn what the platform reports about a file operation into
// an error number, and the release of the file in progress.
#ifndef TROVANE_RUNTIME_FILE_ERRORS_H_
#define TROVANE_RUNTIME_FILE_ERRORS_H_

#include "base/failure.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

enum class FileOperation {
  kOpenForInput,  // opening the log read-only
  kOpen,          // any other open or creation; the caller picks the number
  kRead,
  kWrite,
  kCommit,
  kClose,
  kSeek,
};

// 70 when DOS 3.0 or later names a sharing or lock violation, else 75.
int AccessRuleNumber(const DosError& error, DosVersion version);

struct FileFailureChoice {
  int number;
  // The file in progress is released (its handle closed at once, nothing
  // more written) before the report.
  bool release;
};

// The table of device-level failures (error.critical >= 0).
FileFailureChoice ChooseDeviceFailure(const DosError& error,
                                      DosVersion version);

// The number for a failed operation: device-level failures by their table,
// then the operation's own rule. Every open that finds no handle (04h) is
// "Too many files" and every one that finds no memory (08h) "Out of
// memory". For kOpen only those are decided here; `open_number` is used
// otherwise.
FileFailureChoice ChooseFileFailure(const DosError& error,
                                    FileOperation operation, DosVersion version,
                                    int open_number = 0);

// Raises the failure for `error`. The file in progress is the open file on
// channel `in_progress` (0 when it is a file still being opened, or none);
// it is released when the choice says so. A write-protected disk has the
// system's disk buffers flushed first.
[[noreturn]] void RaiseFileFailure(Runtime& runtime, const DosError& error,
                                   FileOperation operation, CallSite site,
                                   int in_progress, int open_number = 0);

// Closes the channel's handle without writing anything more (unless the
// handle's own close just failed) and forgets the channel. A file the run
// made and has written nothing to is removed again.
void ReleaseChannel(Runtime& runtime, int channel, bool close_handle = true);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_FILE_ERRORS_H_
