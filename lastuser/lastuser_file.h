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
// What only the append's own open meets (another program's hold on the
// file at that moment) is not known.
struct AppendCheck {
  Text prepared;         // the prepared DOS path
  bool exists = false;   // else the transfer would create it
  int64_t position = 0;  // the append position
  RecordWalk walk;       // what the file holds before it
};
AppendCheck CheckLastuserFile(Runtime& runtime, const Text& path);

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
