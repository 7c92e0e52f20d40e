#include "runtime/open_file.h"

namespace trovane {

void OpenFile::Take(Handle opened, bool made) {
  open = true;
  handle = opened;
  output = false;
  append_position = 0;
  written = false;
  in_block = false;
  block_bytes = 0;
  // Nothing of this run is in it yet: nothing to commit.
  committed = true;
  if (append != nullptr) append->made.here = made;
}

void OpenFile::Forget() {
  open = false;
  output = false;
}

void RemoveIfMadeEmpty(Disk& disk, const MadeFile& made) {
  if (made.here) {
    disk.DeleteMadeFile(PathOfSpelling(Text(made.path.view())), made.id);
  }
}

void OpenFile::Release(Disk& disk, bool close_handle) {
  if (!open) return;
  const bool remove = MadeAndEmpty();
  Forget();
  if (close_handle) disk.Close(handle);
  // Closed first: DOS deletes no file that is open.
  if (remove) RemoveIfMadeEmpty(disk, append->made);
}

}  // namespace trovane
