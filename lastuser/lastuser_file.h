// The Mcmail Lastuser file as a run takes it up: opened for appending (a
// transfer), checked as that open would find it (a dry run), or read for a
// listing.
#ifndef TROVANE_LASTUSER_LASTUSER_FILE_H_
#define TROVANE_LASTUSER_LASTUSER_FILE_H_

#include "base/failure.h"
#include "lastuser/lastuser_records.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

class RecentRecords;

// The open for appending, step by step (lastuser_file.cc). After a step
// that failed, ChooseAppendOpen says what comes next: the next step, or
// the failure to raise.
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

struct AppendChoice {
  AppendNext next = AppendNext::kFail;
  int number = 0;
  // A file this run made is removed before the raise: nothing of the run
  // is in it. Not when another holder refused it: what that program writes
  // there must stay.
  bool remove_made = false;
  // The failure the number is raised for (RaiseFileNumber: a
  // write-protected disk's flush, the host's words on standard error): the
  // step's own, the refusal that led to the write-only test, or none.
  DosError cause;
};

// What follows a step that failed with `error`. For kWriteOnly, `error` is
// the test's own outcome (ok when writing alone was allowed) and `refusal`
// the refusal of reading and writing that led to it.
AppendChoice ChooseAppendOpen(AppendStep step, const DosError& error,
                              const DosError& refusal, DosVersion version);

// Prepares the path and opens the file, as the run's Lastuser file
// (OpenFiles::lastuser), for reading and writing, denying others write
// access, creating it when it is missing (never truncating it). Leaves it
// at the append position (the first 1Ah
// among the file's last 128 bytes, else its end) with an empty buffer.
// Returns only on success; every failure raises.
void OpenLastuserFile(Runtime& runtime, const Text& path);

// What a transfer would find, for a dry run: OpenLastuserFile's checks,
// with every failure of its own, but nothing is opened for writing, made
// or written. Whether the append could write is asked of the disk
// (Disk::CheckWriteAccess); a missing file's creation too
// (Disk::CheckNewFile). An existing file is looked at as a listing looks
// at it, its records read up to the append position, and closed again.
// Last, whether the disk has room for the `bytes` the transfer would
// append (Disk::CheckRoom): a disk without it fails as the transfer's
// write would, "Disk full" at the end of the run's address. What only the
// append's own open and write meet (another program's hold on the file at
// that moment, a disk filled meanwhile) is not known.
struct AppendCheck {
  DiskPath prepared;     // the prepared path, with its spelling
  bool exists = false;   // else the transfer would create it
  int64_t position = 0;  // the append position
  RecordWalk walk;       // what the file holds before it
  int64_t size = 0;      // the file's size, 0 for a missing one
};
// With a `visitor`, each whole record up to the append position is handed
// to it, the walk going on past bytes that are no record.
AppendCheck CheckLastuserFile(Runtime& runtime, const Text& path, int64_t bytes,
                              RecordVisitor* visitor = nullptr);

// Whether the disk has room for `bytes` more from the append position
// `check` found on: raises "Disk full" as the write would meet it.
void CheckRoomFor(Runtime& runtime, const AppendCheck& check, int64_t bytes);

// The records a catch-up looks at before it holds the file: read as a
// listing reads them, up to where a transfer would append at the moment
// of the look, past bytes that are no record, each whole one handed to
// `visitor`; then closed. What lies before that place stays as it is, so
// the append's hold reads only what came after it. A file that cannot be
// read here (missing, say) has none; the append's open answers for it.
RecordWalk WalkLastuserFileAhead(Runtime& runtime, const Text& path,
                                 RecordVisitor& visitor);

// Under the append's hold (after OpenLastuserFile): the records after
// those of the look `ahead`, handed to `records`, which then holds the
// file's last records as they are now; the file placed at its append
// position again. A file shorter than the look found it is read from its
// start, `records` emptied first.
RecordWalk WalkHeldRecords(Runtime& runtime, RecentRecords& records,
                           const RecordWalk& ahead);

// Where the records of a listing go; Flush is called once, after the file
// has been closed.
class RecordSink : public RecordVisitor {
 public:
  virtual void Flush() = 0;

 protected:
  ~RecordSink() = default;
};

// Reads the Lastuser file for a listing: prepared and noted as a transfer
// prepares it; its append position found, as the append finds it, in a
// brief open that reads and denies writing (so a busy file is waited for
// as the append waits); then opened once more, read-only and denying
// nothing, and read up to that position, each whole record handed to
// `sink`; closed at the end. No writer waits for the reading, however
// long it takes: writers only append, and only while they hold the file
// deny-write. The file in hand stays noted. Failures raise as the fax
// log's open and reads do (53 for a missing file, 76 for a missing
// directory).
RecordWalk ListLastuserFile(Runtime& runtime, const Text& path,
                            RecordSink& sink);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_LASTUSER_FILE_H_
