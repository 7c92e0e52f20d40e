// Opening the Mcmail Lastuser file for appending.
#ifndef TROVANE_LASTUSER_LASTUSER_FILE_H_
#define TROVANE_LASTUSER_LASTUSER_FILE_H_

#include "base/failure.h"
#include "lastuser/lastuser_records.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// Prepares the path and opens the file on channel 1 for reading and writing,
// denying others write access, creating it when it is missing (never
// truncating it). Leaves the channel at the append position (the first 1Ah
// among the file's last 128 bytes, else its end) with an empty buffer.
// Returns only on success; every failure raises.
void OpenLastuserFile(Runtime& runtime, const Text& path);

// What a transfer would find, for a dry run: OpenLastuserFile's checks and
// opens, with every failure of its own, but a missing file is not created
// (its directory is checked instead) and nothing is written. An existing
// file is opened as the append opens it, its append position found, its
// records read up to there, and closed again.
struct AppendCheck {
  Text prepared;         // the prepared DOS path
  bool exists = false;   // else the transfer would create it
  int64_t position = 0;  // the append position
  RecordWalk walk;       // what the file holds before it
};
AppendCheck CheckLastuserFile(Runtime& runtime, const Text& path);

// Where the records of a listing go; Flush is called whenever the file has
// been let go, so that nothing holds it while the lines are written.
class RecordSink : public RecordVisitor {
 public:
  virtual void Flush() = 0;

 protected:
  ~RecordSink() = default;
};

// Reads the Lastuser file for a listing: prepared and noted as a transfer
// prepares it, opened read-only and deny-write (so a busy file is waited
// for as the append waits), read up to the append position as the append
// finds it, each whole record handed to `sink`. The file is let go before
// each Flush and opened again after it, and is closed at the end; the file
// in hand stays noted. Failures raise as the fax log's open and reads do
// (53 for a missing file, 76 for a missing directory).
RecordWalk ListLastuserFile(Runtime& runtime, const Text& path,
                            RecordSink& sink);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_LASTUSER_FILE_H_
