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

// The number for output to standard output that did not arrive
// (System::WriteStdout): a short count is a full disk (61), any other
// failure is a write's.
int OutputFailureNumber(const DosError& error, DosVersion version);

// The Lastuser file's open for appending, step by step. After a step that
// failed, ChooseAppendOpen says what comes next: the next step, or the
// failure to raise. The steps themselves are lastuser/lastuser_file.cc's.
enum class AppendStep {
  kOpen,         // reading and writing, others may only read (open mode 22h)
  kCreate,       // the file was missing: a new one (INT 21h AH=5Bh)
  kCheckCreate,  // a dry run's question what the creation would meet
                 // (Disk::CheckNewFile): the creation's rules, a name
                 // found there too (the open after it is the dry run's
                 // own read-only one)
  kOpenCreated,  // the same open again, after the creation
  kWriteOnly,    // after access denied: whether writing alone is allowed
                 // (open mode 21h)
};

enum class AppendNext {
  kFail,           // raise `number`
  kCreate,         // make the missing file
  kOpenCreated,    // another program made it meanwhile: open it as made
  kTestWriteOnly,  // find out whether writing alone is allowed
};

// Which failure a raise reports to the file rules (a write-protected disk
// has the system's buffers flushed first): the step's own, the refusal
// that led to the write-only test, or none (a plain raise).
enum class AppendReport { kStep, kRefusal, kNone };

struct AppendChoice {
  AppendNext next = AppendNext::kFail;
  int number = 0;
  // A file this run made is removed before the raise: nothing of the run
  // is in it. Not when another holder refused it: what that program writes
  // there must stay.
  bool remove_made = false;
  AppendReport report = AppendReport::kStep;
  bool operator==(const AppendChoice&) const = default;
};

// What follows a step that failed with `error`. For kWriteOnly, `error` is
// the test's own outcome (ok when writing alone was allowed) and `refusal`
// the refusal of reading and writing that led to it.
AppendChoice ChooseAppendOpen(AppendStep step, const DosError& error,
                              const DosError& refusal, DosVersion version);

// Raises the failure for `error` where no open file is in progress (a file
// still being opened, or a read in the middle of the run). A
// write-protected disk has the system's disk buffers flushed first.
[[noreturn]] void RaiseFileFailure(Runtime& runtime, const DosError& error,
                                   FileOperation operation, CallSite site,
                                   int open_number = 0);

// The same for a failure of the open file in progress, `file`: it is
// released (after the flush) when the choice says so, and always given up
// after a failed close.
[[noreturn]] void RaiseFileFailure(Runtime& runtime, const DosError& error,
                                   FileOperation operation, CallSite site,
                                   OpenFile& file);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_FILE_ERRORS_H_
