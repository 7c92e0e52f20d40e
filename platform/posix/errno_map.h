// How the POSIX backend says in DOS terms what a failing system call
// reported. Code above the seam never sees errno.
#ifndef TROVANE_PLATFORM_POSIX_ERRNO_MAP_H_
#define TROVANE_PLATFORM_POSIX_ERRNO_MAP_H_

#include "platform/platform.h"

namespace trovane::posix {

// The DOS service a failing call stands for; a few errno values mean
// different things to different services.
enum class HostOperation {
  kResolve,   // finding a name (stat, opendir)
  kOpen,      // INT 21h AH=3Dh
  kCreate,    // AH=5Bh
  kRead,      // AH=3Fh
  kWrite,     // AH=40h
  kSeek,      // AH=42h
  kTruncate,  // AH=40h with a count of 0
  kCommit,    // AH=68h
  kClose,     // AH=3Eh
  kLock,      // the sharing emulation's locks
  kDelete,    // AH=41h
};

// The DosError for `error` (an errno value) met by `operation`.
DosError DosErrorFromErrno(int error, HostOperation operation);

// A device-level failure (INT 24h) on a disk, with its critical-error code.
DosError DiskCriticalError(int code);

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_ERRNO_MAP_H_
