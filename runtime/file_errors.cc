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

namespace {

AppendChoice Next(AppendNext next) {
  return {next, 0, false, AppendReport::kStep};
}

AppendChoice Fail(int number, bool remove_made = false,
                  AppendReport report = AppendReport::kStep) {
  return {AppendNext::kFail, number, remove_made, report};
}

}  // namespace

AppendChoice ChooseAppendOpen(AppendStep step, const DosError& error,
                              const DosError& refusal, DosVersion version) {
  // A failed open's number: the rules every open keeps (device level, no
  // handle, no memory), then `number`.
  auto open_number = [&](const DosError& failure, int number) {
    return ChooseFileFailure(failure, FileOperation::kOpen, version, number)
        .number;
  };
  bool device_level = error.critical >= 0;
  switch (step) {
    case AppendStep::kOpen:
      if (device_level) return Fail(open_number(error, kPathFileAccess));
      switch (error.code) {
        case kDosPathNotFound: return Fail(open_number(error, kPathNotFound));
        case kDosAccessDenied: return Next(AppendNext::kTestWriteOnly);
        case kDosFileNotFound: return Next(AppendNext::kCreate);
        default: return Fail(open_number(error, kPathFileAccess));
      }
    case AppendStep::kCreate:
    case AppendStep::kCheckCreate:
      if (device_level) return Fail(open_number(error, kPathFileAccess));
      if (error.code == kDosFileExists) {
        return Next(AppendNext::kOpenCreated);
      }
      if (error.extended == kDosCannotMakeDirEntry) {
        return Fail(open_number(error, kTooManyFiles));
      }
      if (error.code == kDosFileNotFound) {
        return Fail(open_number(error, kFileNotFound));
      }
      return Fail(open_number(error, kPathFileAccess));
    case AppendStep::kOpenCreated: {
      if (error.code == kDosAccessDenied) {
        return Next(AppendNext::kTestWriteOnly);
      }
      bool remove = !IsSharingRefusal(error);
      if (!device_level && error.code == kDosFileNotFound) {
        return Fail(open_number(error, kFileNotFound), remove);
      }
      return Fail(open_number(error, kPathFileAccess), remove);
    }
    case AppendStep::kWriteOnly:
      if (error.ok()) {
        // Writing alone is allowed. A refusal that named another holder,
        // who has let the file go in between (another run of this program
        // finishing, say), says the file was busy; any other says it
        // cannot be read back, which the append search needs.
        if (IsSharingRefusal(refusal)) {
          return Fail(open_number(refusal, AccessRuleNumber(refusal, version)),
                      false, AppendReport::kRefusal);
        }
        return Fail(kPathFileAccess, true, AppendReport::kNone);
      }
      // The file that another holder kept is gone now: its holder deleted
      // it while the run waited. That holder's refusal is what stands, not
      // the missing name it left.
      if (IsSharingRefusal(refusal) && !device_level &&
          (error.code == kDosFileNotFound || error.code == kDosPathNotFound)) {
        return Fail(open_number(refusal, AccessRuleNumber(refusal, version)),
                    false, AppendReport::kRefusal);
      }
      // Writing alone is refused too: the access rule names the cause.
      return Fail(open_number(error, AccessRuleNumber(error, version)),
                  !IsSharingRefusal(refusal) && !IsSharingRefusal(error));
  }
  return Fail(kPathFileAccess);
}

namespace {

// A write-protected disk: the system's buffers are flushed before the
// decision, so that nothing it still holds for other files is lost;
// failures of that flush are ignored. The platform's words are kept for
// the line on standard error.
FileFailureChoice DecideFileFailure(Runtime& runtime, const DosError& error,
                                    FileOperation operation, int open_number) {
  if (error.critical == kCriticalWriteProtected) {
    runtime.platform.disk.FlushBuffers();
  }
  runtime.failure_error = error;
  return ChooseFileFailure(error, operation, runtime.version, open_number);
}

}  // namespace

void RaiseFileFailure(Runtime& runtime, const DosError& error,
                      FileOperation operation, CallSite site, int open_number) {
  Raise(DecideFileFailure(runtime, error, operation, open_number).number, site);
}

void RaiseFileFailure(Runtime& runtime, const DosError& error,
                      FileOperation operation, CallSite site, OpenFile& file) {
  FileFailureChoice choice = DecideFileFailure(runtime, error, operation, 0);
  if (operation == FileOperation::kClose) {
    // A close that fails has still given the handle up (as it does on
    // POSIX and Win32), so the file is forgotten whatever the table says:
    // closing it again could only fail again, or close a handle that has
    // meanwhile been given to another file.
    file.Release(runtime.platform.disk, /*close_handle=*/false);
  } else if (choice.release) {
    file.Release(runtime.platform.disk);
  }
  Raise(choice.number, site);
}

}  // namespace trovane
