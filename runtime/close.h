// Writing to the open files and closing them.
#ifndef TROVANE_RUNTIME_CLOSE_H_
#define TROVANE_RUNTIME_CLOSE_H_

#include "base/failure.h"
#include "runtime/runtime.h"

namespace trovane {

// Adds the bytes, unchanged, to the file's write buffer; a full buffer is
// handed to the disk and emptied. A write in the middle of the run is not
// part of a close: a failure leaves the file open for the close step.
void WriteBytes(Runtime& runtime, OpenFile& file, const Text& bytes,
                CallSite site);

// Hands the file's pending output to the disk in one write. The buffer is
// emptied first, so output whose writing failed is never tried again. A
// write that is refused or falls short puts the file back as it was when it
// was opened, then raises: a short write is "Disk full" with the file closed
// at once; a refusal goes by the file rules, releasing the file when it is
// `in_progress` (being closed).
void WritePending(Runtime& runtime, OpenFile& file, CallSite site,
                  bool in_progress);

// Hands `block` (whole records) to the disk in one write and commits it,
// as one section that no signal enters, after any pending output. A write
// that fails puts the file back as it was before the block and raises as
// WritePending does; once the block is in, it is kept: a later failure
// puts back only what came after it.
void WriteBlock(Runtime& runtime, OpenFile& file, const Text& block,
                CallSite site);

// Closes one open file: a file open for appending has its pending output
// written, is committed to the disk and then closed. On success the file is
// forgotten, and a file the run made that holds nothing of it is removed
// again.
void CloseFile(Runtime& runtime, OpenFile& file, CallSite site);

// Closes every open file in the close step's order (OpenFiles); the first
// failure raises.
void CloseAll(Runtime& runtime, CallSite site);

// Puts a file open for appending back as it was when it was opened: the old
// bytes from the append position on are written back and the file is cut
// where they end, at the current position. Best effort: failures here are
// ignored, since the failure that led here is the one to report. True when
// the file is as it was.
bool RestoreOldContents(Runtime& runtime, OpenFile& file);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_CLOSE_H_
