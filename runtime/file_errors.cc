#include "runtime/file_errors.h"

#include "base/messages.h"

namespace trovane {
namespace {

// Sharing modes, and so the extended error's sharing and lock codes, came
// with DOS 3.0.
bool HasSharing(DosVersion version) {
  return version.major >= 3;
}

}  // namespace

int AccessRuleNumber(const DosError& error, DosVersion version) {
  if (HasSharing(version) && IsSharingRefusal(error)) return kPermissionDenied;
  return kPathFileAccess;
}

FileFailureChoice ChooseDeviceFailure(const DosError& error,
                                      DosVersion version) {
  if (HasSharing(version) && IsSharingRefusal(error)) {
    return {kPermissionDenied, true};
  }
  // INT 24h critical-error codes.
  switch (error.critical) {
    case kCriticalWriteProtected: return {kPermissionDenied, true};
    case kCriticalUnknownUnit: return {kDeviceUnavailable, false};
    case kCriticalOutOfPaper: return {kOutOfPaper, false};  // a printer
    case kCriticalWriteFault: return {kDeviceFault, false};
    case kCriticalNotReady:
      if (error.character_device) return {kDeviceTimeout, false};
      return {kDiskNotReady, true};
    case kCriticalUnknownMedia:
      if (!error.character_device) return {kDiskMediaError, true};
      return {kDeviceIoError, true};
    default: return {kDeviceIoError, true};
  }
}

FileFailureChoice ChooseFileFailure(const DosError& error,
                                    FileOperation operation, DosVersion version,
                                    int open_number) {
  if (error.critical >= 0) return ChooseDeviceFailure(error, version);
  if (operation == FileOperation::kOpenForInput ||
      operation == FileOperation::kOpen) {
    // Whatever is being opened: the machine ran out of handles or memory,
    // which says nothing of the file (a log that is there is not "not
    // found").
    if (error.code == kDosTooManyOpenFiles) return {kTooManyFiles, true};
    if (error.code == kDosInsufficientMemory) return {kOutOfMemory, true};
  }
  switch (operation) {
    case FileOperation::kOpenForInput:
      if (error.code == kDosPathNotFound) return {kPathNotFound, true};
      if (error.code == kDosAccessDenied) {
        return {AccessRuleNumber(error, version), true};
      }
      return {kFileNotFound, true};
    case FileOperation::kOpen: return {open_number, true};
    case FileOperation::kSeek: return {kBadRecordNumber, false};
    case FileOperation::kRead:
    case FileOperation::kWrite:
    case FileOperation::kCommit:
    case FileOperation::kClose: return {AccessRuleNumber(error, version), true};
  }
  return {kPathFileAccess, true};
}

int OutputFailureNumber(const DosError& error, DosVersion version) {
  if (error.critical < 0 && error.code == kDosInsufficientDiskSpace) {
    return kDiskFull;
  }
  return ChooseFileFailure(error, FileOperation::kWrite, version).number;
}

void RaiseFileNumber(Disk& disk, Diagnosis& diagnosis, int number,
                     const DosError& cause, CallSite site) {
  // A write-protected disk: the system's buffers are flushed before the
  // report, so that nothing it still holds for other files is lost;
  // failures of that flush are ignored.
  if (cause.critical == kCriticalWriteProtected) disk.FlushBuffers();
  diagnosis.NoteCause(cause);
  Raise(number, site);
}

void RaiseFileFailure(Runtime& runtime, const DosError& error,
                      FileOperation operation, CallSite site) {
  RaiseFileNumber(runtime.platform.disk, runtime.diagnosis,
                  ChooseFileFailure(error, operation, runtime.version).number,
                  error, site);
}

void RaiseFileFailure(Runtime& runtime, const DosError& error,
                      FileOperation operation, CallSite site, OpenFile& file) {
  // The buffers are flushed before the file is let go.
  if (error.critical == kCriticalWriteProtected) {
    runtime.platform.disk.FlushBuffers();
  }
  const FileFailureChoice choice =
      ChooseFileFailure(error, operation, runtime.version);
  if (operation == FileOperation::kClose) {
    // A close that fails has still given the handle up (as it does on
    // POSIX and Win32), so the file is forgotten whatever the table says:
    // closing it again could only fail again, or close a handle that has
    // meanwhile been given to another file.
    file.Release(runtime.platform.disk, /*close_handle=*/false);
  } else if (choice.release) {
    file.Release(runtime.platform.disk);
  }
  runtime.diagnosis.NoteCause(error);
  Raise(choice.number, site);
}

}  // namespace trovane
