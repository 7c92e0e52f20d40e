// Opening the Mcmail Lastuser file for appending, and writing to it.
#ifndef TROVANE_LASTUSER_LASTUSER_FILE_H_
#define TROVANE_LASTUSER_LASTUSER_FILE_H_

#include "base/failure.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// The program has one file open at a time, always on channel 1; the fax
// log has been closed before the Lastuser file is opened.
inline constexpr int kLastuserChannel = 1;

// Prepares the path and opens the file on channel 1 for reading and writing,
// denying others write access, creating it when it is missing (never
// truncating it). Leaves the channel at the append position (the first 1Ah
// among the file's last 128 bytes, else its end) with an empty buffer.
// Returns only on success; every failure raises.
void OpenLastuserFile(Runtime& runtime, const Text& path);

// Adds the bytes, unchanged, to the channel's buffer; a full buffer is
// handed to the disk and emptied.
void WriteBytes(Runtime& runtime, int channel, const Text& bytes,
                CallSite site);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_LASTUSER_FILE_H_
