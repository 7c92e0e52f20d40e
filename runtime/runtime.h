// What every step of a run works with: the machine, the console, the open
// files, the DOS version the file rules go by, the file in hand and the
// task that a failure's line on standard error names, and the diagnosis
// (what the start-up check found and a failure's report needs). It lives
// outside every attempt of the run.
#ifndef TROVANE_RUNTIME_RUNTIME_H_
#define TROVANE_RUNTIME_RUNTIME_H_

#include <type_traits>

#include "base/failure.h"
#include "base/fixed_bytes.h"
#include "base/text.h"
#include "platform/platform.h"
#include "runtime/file_in_hand.h"
#include "runtime/open_file.h"

namespace trovane {

class Console;

// What a failure's report says beyond its number, and what every end puts
// back. Read, cleared and reported only by diagnosis.h's unit; the steps
// that learn something on the way note it through the Note calls.
struct Diagnosis {
  // Extended Ctrl-Break checking as the start-up check found it; put back
  // at every end.
  bool saved_break_checking = true;
  // What the platform said of the file failure being raised, for the
  // host's own words on standard error; cleared once they are written.
  DosError cause = {};
  // A put-back whose cut left the file longer than it was (a disk that
  // does not shrink a file on a write of 0 bytes): the sizes after and
  // before, for a line on standard error with the report.
  // `size` is -1 when the put-back itself failed (its rewrite or its cut
  // refused), so that the file's length is not known.
  struct UncutFile {
    bool noted = false;
    int64_t size = 0;
    int64_t old_size = 0;
  } uncut = {};
  // The record was written and committed to the file being closed: a
  // failure from here on (its close) leaves the record in, which standard
  // error says, so that a script does not run the transfer again.
  bool record_in = false;

  void NoteCause(const DosError& error) { cause = error; }
  void NoteUncut(int64_t size, int64_t old_size) {
    uncut = {true, size, old_size};
  }
  void NoteRecordIn(bool in) { record_in = in; }
};

struct Runtime {
  Platform& platform;
  Console& console;
  OpenFiles& files;
  // Settled by the start-up check; DOS 5.00 on the real backends.
  DosVersion version{};
  // The file a failure would name on standard error.
  FileInHand in_hand = {};
  // The task designator of the run (empty for the usage run), which that
  // line names too.
  FixedBytes<126> task = {};
  Diagnosis diagnosis = {};
};

static_assert(std::is_trivially_destructible_v<Runtime>,
              "a raise may leave the run's state without a destructor");

// PreparePath for the file the run takes up next, noted as the runtime's
// file in hand (file_in_hand.h).
inline DiskPath PrepareFileInHand(Runtime& runtime, const char* source,
                                  const Text& path, CallSite site,
                                  size_t own_from = Text::npos) {
  return PrepareFileInHand(runtime.in_hand, runtime.platform.disk, source, path,
                           site, own_from);
}

}  // namespace trovane

#endif  // TROVANE_RUNTIME_RUNTIME_H_
