// Opening the Mcmail Lastuser file for appending.
#ifndef TROVANE_LASTUSER_LASTUSER_FILE_H_
#define TROVANE_LASTUSER_LASTUSER_FILE_H_

#include "base/failure.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// Prepares the path and opens the file on channel 1 for reading and writing,
// denying others write access, creating it when it is missing (never
// truncating it). Leaves the channel at the append position (the first 1Ah
// among the file's last 128 bytes, else its end) with an empty buffer.
// Returns only on success; every failure raises.
void OpenLastuserFile(Runtime& runtime, const Text& path);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_LASTUSER_FILE_H_
