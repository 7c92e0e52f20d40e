// What a failure does to the file it struck: the release of a file in
// progress, and the removal of a file the run made and left empty. The file
// rules (file_errors) and the close (close) both end here, so it is a unit
// of its own below them.
#ifndef TROVANE_RUNTIME_RELEASE_H_
#define TROVANE_RUNTIME_RELEASE_H_

#include "base/fixed_bytes.h"
#include "platform/platform.h"
#include "runtime/channels.h"
#include "runtime/runtime.h"

namespace trovane {

// What the removal of a file the run made needs once its channel is gone.
struct MadeFile {
  // The run made the file and nothing of the run is in it.
  bool empty = false;
  FixedBytes<kMaxPreparedPath> path;
  FileId id;
};
MadeFile MadeFileOf(const Channels& channels, int number);

// Removes a file the run made and left empty, once it is closed (DOS
// deletes no open file): the file is put back as it was, absent. The disk
// removes it only when it is still empty and still the file the run made;
// another run may have found it and put its record in it meanwhile.
// Failures are ignored, as the failure being reported is the one that
// matters; the file then stays.
void RemoveIfMadeEmpty(Runtime& runtime, const MadeFile& file);

// Closes the channel's handle without writing anything more (unless the
// handle's own close just failed) and forgets the channel. A file the run
// made and has written nothing to is removed again.
void ReleaseChannel(Runtime& runtime, int channel, bool close_handle = true);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_RELEASE_H_
