// Win32 error codes in DOS terms. Windows kept the MS-DOS error numbers as
// the first Win32 codes (1-88 are the DOS extended errors), so most of the
// translation is a renaming; the rest says which DOS failure each newer
// Windows code stands for. Pure: it builds and is tested on every platform.
#ifndef TROVANE_PLATFORM_WIN32_WIN_ERROR_MAP_H_
#define TROVANE_PLATFORM_WIN32_WIN_ERROR_MAP_H_

#include <cstdint>

#include "platform/platform.h"

namespace trovane::win32 {

// Values from <winerror.h>, named as there.
inline constexpr uint32_t kWinFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t kWinPathNotFound = 3;  // ERROR_PATH_NOT_FOUND
inline constexpr uint32_t kWinTooManyOpenFiles =
    4;                                              // ERROR_TOO_MANY_OPEN_FILES
inline constexpr uint32_t kWinAccessDenied = 5;     // ERROR_ACCESS_DENIED
inline constexpr uint32_t kWinInvalidHandle = 6;    // ERROR_INVALID_HANDLE
inline constexpr uint32_t kWinNotEnoughMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
inline constexpr uint32_t kWinInvalidDrive = 15;    // ERROR_INVALID_DRIVE
inline constexpr uint32_t kWinWriteProtect = 19;    // ERROR_WRITE_PROTECT
inline constexpr uint32_t kWinNotReady = 21;        // ERROR_NOT_READY
inline constexpr uint32_t kWinGenFailure = 31;      // ERROR_GEN_FAILURE
inline constexpr uint32_t kWinSharingViolation = 32;  // ERROR_SHARING_VIOLATION
inline constexpr uint32_t kWinLockViolation = 33;     // ERROR_LOCK_VIOLATION
inline constexpr uint32_t kWinHandleDiskFull = 39;    // ERROR_HANDLE_DISK_FULL
inline constexpr uint32_t kWinFileExists = 80;        // ERROR_FILE_EXISTS
inline constexpr uint32_t kWinDiskFull = 112;         // ERROR_DISK_FULL
inline constexpr uint32_t kWinInvalidName = 123;      // ERROR_INVALID_NAME
inline constexpr uint32_t kWinAlreadyExists = 183;    // ERROR_ALREADY_EXISTS

// The DOS picture of a failed Win32 file call: the DOS error code, the
// extended error (function 59h) and, for the device-level failures that
// DOS reported through INT 24h, the critical-error code.
DosError DosErrorFromWin32(uint32_t win32_error);

// The volume is full: a write that meets it took fewer bytes than it was
// given (a short count, not an error, as DOS reports it).
bool IsDiskFull(uint32_t win32_error);

// A creation refused for want of room: DOS says access denied with the
// extended error "directory entry cannot be made" (52h).
DosError DosErrorForFullDiskOnCreate();

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN_ERROR_MAP_H_
