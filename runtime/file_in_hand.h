// The file the run has in hand, so that a failure can say which file it
// struck and where its path came from (diagnosis.h's FailureLine).
//
// Noted when a path is taken up for preparation (as given), replaced by the
// prepared path once that succeeds, and forgotten when the files are all
// closed. It lives in the runtime across a failure, so it holds its path in
// a fixed buffer: nothing between a raise and the fatal stop owns memory.
#ifndef TROVANE_RUNTIME_FILE_IN_HAND_H_
#define TROVANE_RUNTIME_FILE_IN_HAND_H_

#include <cstdint>
#include <string_view>

#include "base/failure.h"
#include "platform/platform.h"
#include "runtime/path_preparation.h"

namespace trovane {

struct FileInHand {
  // Where the path came from, a constant text of the layer that owns the
  // variable ("BGFAX"); null when no file is in hand.
  const char* source = nullptr;
  // `path` is the prepared path as its source spelled it (the DOS path is
  // that with its letters upper-cased); before preparation has succeeded,
  // the path as it was given, its first kMaxPreparedPath bytes (`cut` when
  // it was longer).
  bool prepared = false;
  bool cut = false;
  uint8_t length = 0;
  char path[kMaxPreparedPath] = {};

  bool empty() const { return source == nullptr; }
  // The prepared DOS path, or the path as given.
  Text Path() const { return prepared ? Prepared().dos : Given(); }
  // The prepared path with its spelling, for the disk to name.
  DiskPath Prepared() const { return PathOfSpelling(Given()); }
  // `text`: the prepared path's spelling, or the path as given.
  void Note(const char* from, const Text& text, bool is_prepared);
  void Forget() { *this = FileInHand(); }

 private:
  Text Given() const { return Text(path, length); }
};

// PreparePath for the file the run takes up next, noting it in `in_hand`
// (the runtime's): as given, then as prepared. Raises as PreparePath does.
// Returns the path with its spelling (PreparePathAndSpelling, with the
// program's own names from `own_from` on), which the disk's calls take.
// runtime.h has the form the steps call, with the runtime.
DiskPath PrepareFileInHand(FileInHand& in_hand, Disk& disk, const char* source,
                           const Text& path, CallSite site,
                           size_t own_from = Text::npos);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_FILE_IN_HAND_H_
