/*
 * Maps an error number to its message through one switch; the text is built afresh on each call,
 * so the caller owns it.
 */
#include "base/messages.h"

namespace trovane {

Text ErrorText(int number) {
  // The switch is on a plain int, so a constant added to messages.h without a case here still
  // compiles and reads as unprintable.
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOutOfMemory: return "Out of memory";
    case kOutOfStringSpace: return "Out of string space";
    case kDeviceTimeout: return "Device timeout";
    case kDeviceFault: return "Device fault";
    case kOutOfPaper: return "Out of paper";
    case kFileNotFound: return "File not found";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEnd: return "Input past end of file";
    case kBadRecordNumber: return "Bad record number";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kAdvancedFeature: return "Advanced feature unavailable";
    case kPathFileAccess: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    // kUnprintableError lands here too: 255 has no case, and neither has 0 or 54.
    default: return "Unprintable error";
  }
}

}  // namespace trovane
