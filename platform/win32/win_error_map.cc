#include "platform/win32/win_error_map.h"

namespace trovane::win32 {
namespace {

// DOS extended errors 13h-1Fh are the INT 24h critical-error codes 00h-0Ch
// plus 13h; Win32 kept them as ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE
// (31).
constexpr uint32_t kFirstCriticalCode = kWinWriteProtect;
constexpr uint32_t kLastCriticalCode = kWinGenFailure;
// ERROR_OUT_OF_PAPER: INT 24h code 09h, struck a printer.
constexpr uint32_t kWinOutOfPaper = 28;
// The last of the DOS 2 error codes (12h, no more files); codes up to it are
// returned in AX as they are.
constexpr uint32_t kLastDos2Code = 0x12;
DosError Plain(uint8_t code, uint8_t extended) {
  DosError error;
  error.code = code;
  error.extended = extended;
  return error;
}

// The call returns "fail on INT 24h" (53h) as DOS 3.1 and later do when the
// critical-error handler fails the call.
DosError Critical(uint32_t extended, int critical) {
  DosError error;
  error.code = kDosFailOnInt24;
  error.extended = static_cast<uint8_t>(extended);
  error.critical = critical;
  return error;
}

// Windows codes that have no DOS number of their own but stand for a DOS
// failure all the same.
bool NewerCode(uint32_t win32_error, DosError* error) {
  switch (win32_error) {
    // Names DOS could not follow: path not found.
    case 53:  // ERROR_BAD_NETPATH
    case 67:  // ERROR_BAD_NET_NAME
    case kWinInvalidName:
    case 161:   // ERROR_BAD_PATHNAME
    case 206:   // ERROR_FILENAME_EXCED_RANGE
    case 267:   // ERROR_DIRECTORY
    case 1920:  // ERROR_CANT_ACCESS_FILE
    case 1921:  // ERROR_CANT_RESOLVE_FILENAME (a link loop)
      *error = Plain(kDosPathNotFound, kDosPathNotFound);
      return true;
    case kWinFileExists:
    case kWinAlreadyExists:
      *error = Plain(kDosFileExists, kDosFileExists);
      return true;
    case kWinHandleDiskFull:
    case kWinDiskFull:
      *error = Plain(kDosAccessDenied, kDosInsufficientDiskSpace);
      return true;
    // A device or network share that went away: not ready.
    case 55:    // ERROR_DEV_NOT_EXIST
    case 64:    // ERROR_NETNAME_DELETED
    case 121:   // ERROR_SEM_TIMEOUT
    case 1167:  // ERROR_DEVICE_NOT_CONNECTED
      *error = Critical(kWinNotReady, kCriticalNotReady);
      return true;
    case 1005:  // ERROR_UNRECOGNIZED_VOLUME
    case 1785:  // ERROR_UNRECOGNIZED_MEDIA
      *error = Critical(kDosUnknownMedia, kCriticalUnknownMedia);
      return true;
    case 59:    // ERROR_UNEXP_NET_ERR
    case 483:   // ERROR_DEVICE_HARDWARE_ERROR
    case 1006:  // ERROR_FILE_INVALID (volume changed under the file)
    case 1117:  // ERROR_IO_DEVICE
    case 1392:  // ERROR_FILE_CORRUPT
    case 1393:  // ERROR_DISK_CORRUPT
      *error = Critical(kWinGenFailure, kCriticalGeneralFailure);
      return true;
    default: return false;
  }
}

DosError Translate(uint32_t win32_error) {
  if (win32_error == kWinSharingViolation) {
    return Plain(kDosAccessDenied, kDosSharingViolation);
  }
  if (win32_error == kWinLockViolation) {
    return Plain(kDosAccessDenied, kDosLockViolation);
  }
  if (win32_error >= kFirstCriticalCode && win32_error <= kLastCriticalCode) {
    DosError error = Critical(
        win32_error, static_cast<int>(win32_error - kFirstCriticalCode));
    error.character_device = win32_error == kWinOutOfPaper;
    return error;
  }
  DosError error;
  if (NewerCode(win32_error, &error)) return error;
  if (win32_error >= 1 && win32_error <= kLastDos2Code) {
    auto code = static_cast<uint8_t>(win32_error);
    return Plain(code, code);
  }
  // Anything else is a refusal DOS would have called access denied.
  return Plain(kDosAccessDenied, 0);
}

}  // namespace

DosError DosErrorFromWin32(uint32_t win32_error) {
  DosError translated = Translate(win32_error);
  translated.host = win32_error;
  return translated;
}

bool IsDiskFull(uint32_t win32_error) {
  return win32_error == kWinDiskFull || win32_error == kWinHandleDiskFull;
}

DosError DosErrorForFullDiskOnCreate() {
  return Plain(kDosAccessDenied, kDosCannotMakeDirEntry);
}

}  // namespace trovane::win32
