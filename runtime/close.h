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

// Whole records handed to the disk straight, a block of them at a time,
// each block one section that no signal enters: the block's first write
// holds the signals, and EndBlock commits the block (or, not `keep`, puts
// it back) and lets them in. A write or commit that fails puts the block
// back and raises, the signals let in first, as WritePending does. Once in
// and committed a block is kept: a later failure puts back only what came
// after it.
void WriteHeld(Runtime& runtime, OpenFile& file, const Text& bytes,
               CallSite site);
void EndBlock(Runtime& runtime, OpenFile& file, bool keep, CallSite site);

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
