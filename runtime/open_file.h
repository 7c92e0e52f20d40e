// The files the program has open: one OpenFile each.
//
// They live outside every attempt, so a failure never closes a file behind
// the fatal stop's back: a file is closed by its close (close.h, at the end
// of its use or in the fatal stop's close step) or by its release, never by
// a destructor. They hold their bytes in fixed buffers: a raise may leave
// them without running any destructor.
#ifndef TROVANE_RUNTIME_OPEN_FILE_H_
#define TROVANE_RUNTIME_OPEN_FILE_H_

#include <cstdint>
#include <type_traits>

#include "base/fixed_bytes.h"
#include "platform/platform.h"
#include "runtime/path_preparation.h"

namespace trovane {

// The size of the write buffer of the file open for appending.
inline constexpr size_t kWriteBufferSize = 512;
// The most a file's end can hold after the append position: the append
// position is never further than this from the end.
inline constexpr size_t kOldTailSize = 128;

// A file the run made because it was missing: where, and which file it is
// as the host tells files apart. Until the run's bytes are in it, a
// failure removes it again (the file is left as it was, absent); a file
// found at that path later is removed only when it is still this one.
struct MadeFile {
  bool here = false;
  FileId id;
  // The prepared path as its source spelled it (PathOfSpelling).
  FixedBytes<kMaxPreparedPath> path;
};

// What only a file open for appending has: its output not yet handed to
// the disk, what it held from the append position to its end when it was
// opened (so that a write that fails can put the file back as it was), and
// the file the run made. Kept apart from OpenFile so that a file only read
// (the log) carries none of its 800 bytes.
struct AppendBuffers {
  FixedBytes<kWriteBufferSize> pending;
  FixedBytes<kOldTailSize> old_tail;
  MadeFile made;
};

// One open file.
struct OpenFile {
  bool open = false;
  // The file's handle while it is open.
  Handle handle = 0;
  // Opened for appending: its output waits in `append`'s buffer, and the
  // close writes and commits it.
  bool output = false;
  int64_t append_position = 0;
  // Bytes of this run may be in the file: a write was handed to the disk
  // and has not been taken back.
  bool written = false;
  // A block of records is being written straight to the disk, the
  // signals held (close.h's WriteHeld).
  bool in_block = false;
  int64_t block_bytes = 0;  // what the block in progress has written
  // Everything this run wrote to it is committed (nothing yet, or a
  // catch-up's last block): its close has nothing more to commit.
  bool committed = true;
  // Set for the file that may be opened for appending; null for one only
  // ever read.
  AppendBuffers* append = nullptr;

  // Takes up `opened` as a plain file: a failure, or the close, closes it
  // and writes nothing. Whatever the file was before is forgotten. `made`:
  // it is the file the run made, which `append->made` names.
  void Take(Handle opened, bool made = false);
  // The file is no longer the program's: its handle is given up.
  void Forget();
  // The file is the one this run made and has written nothing to: it is
  // removed again once it is closed.
  bool MadeAndEmpty() const {
    return append != nullptr && append->made.here && !written;
  }
  // Closes the handle without writing anything more (unless the handle's
  // own close just failed) and forgets the file. A file the run made and
  // has written nothing to is removed again. Nothing when it is not open.
  void Release(Disk& disk, bool close_handle = true);
};

// Removes a file the run made and left empty, once it is closed (DOS
// deletes no open file): the file is put back as it was, absent. The disk
// removes it only when it is still empty and still the file the run made;
// another run may have found it and put its record in it meanwhile.
// Failures are ignored, as the failure being reported is the one that
// matters; the file then stays.
void RemoveIfMadeEmpty(Disk& disk, const MadeFile& made);

// The run's files: the fax log, only read, and the Lastuser file, the one
// opened for appending. Both may be open at once; the fatal stop's close
// step closes the Lastuser file first (what a failure does to the record
// is settled before anything else, and the file others wait for is let go
// first), then the log.
struct OpenFiles {
  AppendBuffers buffers;
  OpenFile lastuser{.append = &buffers};
  OpenFile log;

  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  static constexpr int kCount = 2;
  // The files in the order the close step closes them.
  OpenFile* InClosingOrder(int index) { return index == 0 ? &lastuser : &log; }
  bool AnyOpen() const { return lastuser.open || log.open; }
};

static_assert(std::is_trivially_destructible_v<OpenFiles>,
              "a raise may leave the open files without a destructor");

}  // namespace trovane

#endif  // TROVANE_RUNTIME_OPEN_FILE_H_
