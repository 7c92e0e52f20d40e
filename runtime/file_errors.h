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
// memory". For kOpen (the Lastuser file's open, whose steps choose the
// rest themselves) only those are decided here; `open_number` is used
// otherwise.
FileFailureChoice ChooseFileFailure(const DosError& error,
                                    FileOperation operation, DosVersion version,
                                    int open_number = 0);

// The number for output to standard output that did not arrive
// (System::WriteStdout): a short count is a full disk (61), any other
// failure is a write's.
int OutputFailureNumber(const DosError& error, DosVersion version);

// Raises `number` for the file failure `cause` (none: a plain raise): a
// write-protected disk has the system's disk buffers flushed first, and
// what the platform said is kept for the host's own words on standard
// error. For a rule that has chosen the number itself.
[[noreturn]] void RaiseFileNumber(Disk& disk, Diagnosis& diagnosis, int number,
                                  const DosError& cause, CallSite site);

// Raises the failure for `error` where no open file is in progress (a file
// still being opened, or a read in the middle of the run). A
// write-protected disk has the system's disk buffers flushed first.
[[noreturn]] void RaiseFileFailure(Runtime& runtime, const DosError& error,
                                   FileOperation operation, CallSite site);

// The same for a failure of the open file in progress, `file`: it is
// released (after the flush) when the choice says so, and always given up
// after a failed close.
[[noreturn]] void RaiseFileFailure(Runtime& runtime, const DosError& error,
                                   FileOperation operation, CallSite site,
                                   OpenFile& file);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_FILE_ERRORS_H_
