/*
 * Checks how a platform error becomes an error number and a decision to release the file, and what
 * raising that number does to open files and disk buffers. A table of cases first goes through the
 * choosing functions, which only compute a result. The fixture tests then raise failures with two
 * files open on a fake disk, catch them with Attempt, and read the outcome, the files' open flags,
 * the disk's log and its flush count. The last test covers the number chosen for output that did
 * not arrive.
 */
#include "runtime/file_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "console/console.h"
#include "runtime/open_file.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::Critical;
using testing::DosCode;
using testing::FakeDisk;
using testing::FakePlatform;

constexpr DosVersion kDos5{5, 0};
// The lowest version that counts as having sharing. The rule compares only the major number, so
// 2.10 falls on the other side.
constexpr DosVersion kDos3{3, 0};
constexpr DosVersion kDos2{2, 10};

// Works on a copy, so the critical code and the device flag stay as they were. It is needed
// because the second argument of Critical is the character-device flag, not an extended code as in
// DosCode.
DosError WithExtended(DosError error, uint8_t extended) {
  error.extended = extended;
  return error;
}

// One row of input and the choice expected for it. A new rule in ChooseDeviceFailure or
// ChooseFileFailure needs a row here for each side of its condition.
struct ChoiceCase {
  const char* name;
  DosError error;
  FileOperation operation;
  DosVersion version;
  int number;
  // The table's answer only. For kClose it does not settle what happens to the file, because
  // RaiseFileFailure gives a file up after a failed close whatever the choice says.
  bool release;
};

// Every row of the table of device-level failures and of the table for
// choosing the error number, on DOS with sharing (3.0 and later) and on
// DOS 2.x, where the extended sharing and lock codes mean nothing.
std::vector<ChoiceCase> ChoiceCases() {
  const auto kRead = FileOperation::kRead;
  const auto kWrite = FileOperation::kWrite;
  const auto kClose = FileOperation::kClose;
  const auto kCommit = FileOperation::kCommit;
  const auto kSeek = FileOperation::kSeek;
  const auto kInput = FileOperation::kOpenForInput;
  const auto kOpen = FileOperation::kOpen;
  // Pairs of rows pin down the order of the checks. Critical code 0Ah with extended code 20h on
  // DOS 5 meets the sharing test first and gives kPermissionDenied with release; on DOS 2.10 that
  // test is skipped, the switch sees 0Ah, and the result is kDeviceFault with the file kept.
  return {
      // Device level: a sharing or lock violation, whatever the code.
      {"DeviceSharing", WithExtended(Critical(0x0A), 0x20), kWrite, kDos5,
       kPermissionDenied, true},
      {"DeviceLock", WithExtended(Critical(0x02), 0x21), kRead, kDos3,
       kPermissionDenied, true},
      {"DeviceSharingOnCharDevice", WithExtended(Critical(0x02, true), 0x20),
       kRead, kDos5, kPermissionDenied, true},
      {"DeviceSharingOnDos2IsTheCode", WithExtended(Critical(0x0A), 0x20),
       kWrite, kDos2, kDeviceFault, false},
      {"DeviceLockOnDos2IsTheCode", WithExtended(Critical(0x02), 0x21), kRead,
       kDos2, kDiskNotReady, true},
      // No handle or no memory left, on any open: whatever the file.
      {"LogOpenOutOfMemory", DosCode(kDosInsufficientMemory), kInput, kDos5,
       kOutOfMemory, true},
      {"OpenTooManyFiles", DosCode(kDosTooManyOpenFiles), kOpen, kDos5,
       kTooManyFiles, true},
      {"OpenOutOfMemory", DosCode(kDosInsufficientMemory), kOpen, kDos2,
       kOutOfMemory, true},
      // Device level: by the critical-error code.
      {"WriteProtected", Critical(0x00), kWrite, kDos5, kPermissionDenied,
       true},
      {"WriteProtectedDos2", Critical(0x00), kWrite, kDos2, kPermissionDenied,
       true},
      {"InvalidUnit", Critical(0x01), kRead, kDos5, kDeviceUnavailable, false},
      {"OutOfPaper", Critical(0x09, true), kWrite, kDos5, kOutOfPaper, false},
      {"OutOfPaperOnDisk", Critical(0x09), kWrite, kDos5, kOutOfPaper, false},
      {"WriteFault", Critical(0x0A), kWrite, kDos5, kDeviceFault, false},
      {"WriteFaultOnCharDevice", Critical(0x0A, true), kWrite, kDos5,
       kDeviceFault, false},
      {"DiskNotReady", Critical(0x02), kOpen, kDos5, kDiskNotReady, true},
      {"DiskNotReadyDos2", Critical(0x02), kInput, kDos2, kDiskNotReady, true},
      {"UnknownMedia", Critical(0x07), kRead, kDos5, kDiskMediaError, true},
      {"CharDeviceNotReady", Critical(0x02, true), kWrite, kDos5,
       kDeviceTimeout, false},
      {"UnknownMediaOnCharDevice", Critical(0x07, true), kRead, kDos5,
       kDeviceIoError, true},
      {"BadCommand", Critical(0x03), kRead, kDos5, kDeviceIoError, true},
      {"DataError", Critical(0x04), kRead, kDos5, kDeviceIoError, true},
      {"BadRequestLength", Critical(0x05), kRead, kDos5, kDeviceIoError, true},
      {"SeekError", Critical(0x06), kSeek, kDos5, kDeviceIoError, true},
      {"SectorNotFound", Critical(0x08), kRead, kDos5, kDeviceIoError, true},
      {"ReadFault", Critical(0x0B), kRead, kDos5, kDeviceIoError, true},
      {"GeneralFailure", Critical(0x0C), kClose, kDos5, kDeviceIoError, true},
      {"GeneralFailureDos2", Critical(0x0C), kCommit, kDos2, kDeviceIoError,
       true},
      {"UnknownCode", Critical(0x0F), kRead, kDos5, kDeviceIoError, true},
      // Device level beats the operation's own rule.
      {"DeviceDuringSeek", Critical(0x02), kSeek, kDos5, kDiskNotReady, true},
      {"DeviceDuringOpenForInput", Critical(0x0A), kInput, kDos5, kDeviceFault,
       false},

      // Opening the log for reading.
      {"InputPathNotFound", DosCode(0x03), kInput, kDos5, kPathNotFound, true},
      {"InputAccessDenied", DosCode(0x05), kInput, kDos5, kPathFileAccess,
       true},
      {"InputSharing", DosCode(0x05, 0x20), kInput, kDos5, kPermissionDenied,
       true},
      {"InputLock", DosCode(0x05, 0x21), kInput, kDos3, kPermissionDenied,
       true},
      {"InputSharingDos2", DosCode(0x05, 0x20), kInput, kDos2, kPathFileAccess,
       true},
      {"InputNotFound", DosCode(0x02), kInput, kDos5, kFileNotFound, true},
      {"InputTooManyFiles", DosCode(0x04), kInput, kDos5, kTooManyFiles, true},
      {"InputOtherCode", DosCode(0x0C), kInput, kDos5, kFileNotFound, true},
      // Other opens: the number is the caller's.
      {"OpenCallersNumber", DosCode(0x05, 0x52), kOpen, kDos5, kTooManyFiles,
       true},
      // Reading, writing, committing and closing: the access rule.
      {"ReadRefused", DosCode(0x05), kRead, kDos5, kPathFileAccess, true},
      {"ReadSharing", DosCode(0x05, 0x20), kRead, kDos5, kPermissionDenied,
       true},
      {"ReadLockDos2", DosCode(0x05, 0x21), kRead, kDos2, kPathFileAccess,
       true},
      {"WriteRefused", DosCode(0x06), kWrite, kDos5, kPathFileAccess, true},
      {"WriteLock", DosCode(0x05, 0x21), kWrite, kDos5, kPermissionDenied,
       true},
      {"WriteSharingDos2", DosCode(0x05, 0x20), kWrite, kDos2, kPathFileAccess,
       true},
      {"CommitRefused", DosCode(0x05), kCommit, kDos5, kPathFileAccess, true},
      {"CommitSharing", DosCode(0x05, 0x20), kCommit, kDos5, kPermissionDenied,
       true},
      {"CloseRefused", DosCode(0x06), kClose, kDos5, kPathFileAccess, true},
      {"CloseLock", DosCode(0x05, 0x21), kClose, kDos5, kPermissionDenied,
       true},
      {"CloseLockDos2", DosCode(0x05, 0x21), kClose, kDos2, kPathFileAccess,
       true},
      {"OtherExtendedIsNotSharing", DosCode(0x05, 0x52), kWrite, kDos5,
       kPathFileAccess, true},
      // Positioning.
      {"SeekRefused", DosCode(0x01), kSeek, kDos5, kBadRecordNumber, false},
      {"SeekSharing", DosCode(0x05, 0x20), kSeek, kDos5, kBadRecordNumber,
       false},
      {"SeekDos2", DosCode(0x19), kSeek, kDos2, kBadRecordNumber, false},
  };
}

// Inside this unnamed namespace the fixture's name hides the struct trovane::FileFailureChoice, so
// the results below are held with auto; naming the type would need the qualified form.
class FileFailureChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FileFailureChoice, NumberAndRelease) {
  const ChoiceCase& c = GetParam();
  // Every row passes kTooManyFiles as the caller's number, but only kOpen may hand it back.
  // OpenCallersNumber (05h, extended 52h) gets it, while OpenOutOfMemory must yield kOutOfMemory
  // in spite of it.
  auto choice =
      ChooseFileFailure(c.error, c.operation, c.version, kTooManyFiles);
  EXPECT_EQ(choice.number, c.number);
  EXPECT_EQ(choice.release, c.release);
  // With a critical code the operation and the caller's number must not matter: both functions are
  // held to the same row, even for a seek or an open.
  if (c.error.critical >= 0) {
    auto device = ChooseDeviceFailure(c.error, c.version);
    EXPECT_EQ(device.number, c.number);
    EXPECT_EQ(device.release, c.release);
  } else if (c.operation != FileOperation::kSeek &&
             c.operation != FileOperation::kOpenForInput &&
             c.operation != FileOperation::kOpen) {
    // Left here are read, write, commit and close, whose number is the access rule's own: 05h with
    // extended 20h gives kPermissionDenied on DOS 5 and kPathFileAccess on 2.10. A seek is left
    // out because it gives kBadRecordNumber even for a sharing violation.
    EXPECT_EQ(AccessRuleNumber(c.error, c.version), c.number);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FileFailureChoice,
                         ::testing::ValuesIn(ChoiceCases()),
                         [](const auto& info) {
                           // GoogleTest requires these names to be unique within the suite, so two
                           // rows must not share one.
                           return std::string(info.param.name);
                         });

// ---- raising: the release of the file in progress and the flush ----

class RaiseFileFailureTest : public ::testing::Test {
 protected:
  // Two files are open, lastuser on C:\A and log on C:\B, so that a test can tell the release of
  // the file in progress from a release of everything.
  void SetUp() override {
    fake_.disk.AddFile("C:\\A", "a");
    fake_.disk.AddFile("C:\\B", "b");
    files_.lastuser.Take(OpenHandle("C:\\A"));
    files_.log.Take(OpenHandle("C:\\B"));
    // Cleared last, so that what a test finds in the log comes from its own raise or release and
    // not from the set-up.
    fake_.disk.log.clear();
  }
  // Uses EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value and
  // does not compile in a function that returns one. After a failed open the test therefore goes
  // on, with the failure recorded.
  Handle OpenHandle(const Text& path) {
    Handle handle = -1;
    EXPECT_TRUE(
        fake_.disk.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &handle)
            .ok());
    return handle;
  }
  // Raises and returns what was raised: for the file in progress, or with
  // none (null).
  Outcome Raised(const DosError& error, FileOperation operation,
                 OpenFile* in_progress) {
    // Both overloads are [[noreturn]], so the call with a file leaves the lambda by raising; the
    // second call is reached only when in_progress is null.
    Outcome outcome = Attempt([&] {
      if (in_progress != nullptr) {
        RaiseFileFailure(runtime_, error, operation, kSiteWriteRecord,
                         *in_progress);
      }
      RaiseFileFailure(runtime_, error, operation, kSiteWriteRecord);
    });
    EXPECT_TRUE(outcome.failed()) << testing::Describe(outcome);
    return outcome;
  }

  // The order of these members matters: console_ is built on fake_.platform, and runtime_ on the
  // platform, the console and the files, so each must come after what it uses.
  FakePlatform fake_;
  Console console_{fake_.platform};
  OpenFiles files_;
  Runtime runtime_{fake_.platform, console_, files_};
};

TEST_F(RaiseFileFailureTest, ReleasesTheFileInProgressOnly) {
  Outcome failure =
      Raised(DosCode(0x05, 0x20), FileOperation::kWrite, &files_.lastuser);
  // The runtime's version is left as constructed and must count as 3.0 or later, since otherwise
  // the sharing code would be ignored and the number would be kPathFileAccess.
  EXPECT_EQ(failure.number, kPermissionDenied);
  EXPECT_EQ(failure.site, kSiteWriteRecord);
  EXPECT_FALSE(files_.lastuser.open);
  EXPECT_TRUE(files_.log.open);
  // A single entry shows that the handle was closed once and that the other file was not closed
  // along with it.
  EXPECT_EQ(fake_.disk.log, std::vector<std::string>{"close"});
  EXPECT_FALSE(fake_.disk.IsOpenFile("C:\\A"));
  EXPECT_TRUE(fake_.disk.IsOpenFile("C:\\B"));
}

TEST_F(RaiseFileFailureTest, KeepsTheFileWhenTheTableSaysNo) {
  // For these four the choice has release false, so one open file serves the whole loop. The flag
  // on the last one matters: 02h without it is a disk that is not ready, which does release the
  // file.
  for (DosError error :
       {Critical(0x0A), Critical(0x01), Critical(0x09), Critical(0x02, true)}) {
    Raised(error, FileOperation::kWrite, &files_.lastuser);
    EXPECT_TRUE(files_.lastuser.open) << error.critical;
  }
  Outcome failure =
      Raised(DosCode(0x01), FileOperation::kSeek, &files_.lastuser);
  EXPECT_EQ(failure.number, kBadRecordNumber);
  EXPECT_TRUE(files_.lastuser.open);
  EXPECT_TRUE(fake_.disk.log.empty());
}

TEST_F(RaiseFileFailureTest, NoFileInProgressReleasesNothing) {
  // The choice for a disk that is not ready says release, but this overload is given no file and
  // uses only the number, so both open files must survive.
  Outcome failure = Raised(Critical(0x02), FileOperation::kOpen, nullptr);
  EXPECT_EQ(failure.number, kDiskNotReady);
  Raised(DosCode(0x05), FileOperation::kWrite, nullptr);
  EXPECT_TRUE(files_.lastuser.open);
  EXPECT_TRUE(files_.log.open);
  EXPECT_TRUE(fake_.disk.log.empty());
}

// An open's number is its caller's (the Lastuser open's steps choose it),
// but for the machine's own state.
TEST(OpenFailureNumber, IsTheCallersButForNoHandleOrMemory) {
  // Fixes the operation and the version, so that only the error and the caller's number vary. Code
  // 05h falls through to the kOpen case and returns the caller's number; 04h and 08h are caught
  // before the switch.
  auto number = [](const DosError& error, int open_number) {
    return ChooseFileFailure(error, FileOperation::kOpen, kDos5, open_number)
        .number;
  };
  EXPECT_EQ(number(DosCode(0x05, 0x52), kTooManyFiles), kTooManyFiles);
  EXPECT_EQ(number(DosCode(0x03), kPathFileAccess), kPathFileAccess);
  // No handle or no memory left is the machine's state, whatever number
  // the caller had for the file.
  EXPECT_EQ(number(DosCode(0x04), kPathFileAccess), kTooManyFiles);
  EXPECT_EQ(number(DosCode(0x08), kPathFileAccess), kOutOfMemory);
}

// A number chosen by a rule of its own is raised for its cause: the
// cause's words kept for standard error, a write-protected disk flushed.
TEST_F(RaiseFileFailureTest, ChosenNumberKeepsItsCause) {
  const Outcome failure = Attempt([&] {
    // The number is raised as given, with no table consulted: this cause under the access rule
    // would have given kPathFileAccess.
    RaiseFileNumber(runtime_.platform.disk, runtime_.diagnosis, kTooManyFiles,
                    DosCode(0x05, 0x52), kSiteOpenLastuser);
  });
  EXPECT_EQ(failure.number, kTooManyFiles);
  EXPECT_EQ(failure.site, kSiteOpenLastuser);
  EXPECT_EQ(runtime_.diagnosis.cause.extended, 0x52);
  EXPECT_EQ(fake_.disk.buffer_flushes, 0);
  Attempt([&] {
    RaiseFileNumber(runtime_.platform.disk, runtime_.diagnosis,
                    kPermissionDenied, Critical(0x00), kSiteOpenLastuser);
  });
  EXPECT_EQ(fake_.disk.buffer_flushes, 1);
  EXPECT_TRUE(fake_.disk.log.empty());
  // RaiseFileNumber is not told of any file, so nothing is released here, although the table would
  // release the file for a write-protected disk.
  EXPECT_TRUE(files_.lastuser.open);
}

// The handle of a file whose close failed is gone already: it is neither
// closed a second time nor left open for the close step to try
// again, whatever the table says about releasing it.
TEST_F(RaiseFileFailureTest, FailedCloseGivesTheFileUpWithoutClosing) {
  // The table says release for 05h and 0Ch but not for 0Ah; after a failed close all three must
  // end the same way.
  for (DosError error : {DosCode(0x05), Critical(0x0A), Critical(0x0C)}) {
    // Run again for each error, because the round before has given lastuser up. It opens the files
    // anew and clears the disk's log.
    SetUp();
    Raised(error, FileOperation::kClose, &files_.lastuser);
    EXPECT_FALSE(files_.lastuser.open) << int(error.code);
    EXPECT_TRUE(fake_.disk.log.empty()) << int(error.code);
  }
}

TEST_F(RaiseFileFailureTest, WriteProtectedDiskFlushesTheBuffersFirst) {
  Raised(Critical(0x0A), FileOperation::kWrite, nullptr);
  Raised(Critical(0x02), FileOperation::kRead, nullptr);
  // Neither a write fault nor a drive that is not ready may flush; only the write-protected code
  // does.
  EXPECT_EQ(fake_.disk.buffer_flushes, 0);
  Outcome failure =
      Raised(Critical(0x00), FileOperation::kWrite, &files_.lastuser);
  EXPECT_EQ(failure.number, kPermissionDenied);
  // The overload with a file does its own flush and then raises directly, without going through
  // RaiseFileNumber, so the count must be exactly one.
  EXPECT_EQ(fake_.disk.buffer_flushes, 1);
  EXPECT_FALSE(files_.lastuser.open);
}

TEST_F(RaiseFileFailureTest, ReleaseIgnoresAFileNotOpen) {
  // Release must do nothing for a file that is not open, whether it was never opened or has been
  // released before. A second close could otherwise hit a handle since given to another file.
  OpenFile never_opened;
  never_opened.Release(fake_.disk);
  EXPECT_TRUE(fake_.disk.log.empty());
  files_.log.Release(fake_.disk);
  EXPECT_FALSE(files_.log.open);
  EXPECT_EQ(fake_.disk.log, std::vector<std::string>{"close"});
  files_.log.Release(fake_.disk);
  EXPECT_EQ(fake_.disk.log.size(), 1u);
  // With close_handle false the file is only marked as not open: the log keeps its one entry, from
  // the release of the other file.
  files_.lastuser.Release(fake_.disk, /*close_handle=*/false);
  EXPECT_FALSE(files_.lastuser.open);
  EXPECT_EQ(fake_.disk.log.size(), 1u);
}

TEST(OutputFailureNumber, AShortCountIsAFullDiskAndTheRestAWritesFailure) {
  // The short count carries no critical code and is caught before the write rule, which would go
  // on to the access rule. The other rows take that rule: NotReady has no character-device flag,
  // so it gives kDiskNotReady and not kDeviceTimeout.
  const struct {
    const char* name;
    DosError error;
    int number;
  } cases[] = {
      {"ShortCount",
       DosError{kDosInsufficientDiskSpace, kDosInsufficientDiskSpace},
       kDiskFull},
      {"Denied", DosCode(kDosAccessDenied), kPathFileAccess},
      {"BadHandle", DosCode(kDosInvalidHandle), kPathFileAccess},
      {"WriteFault", Critical(kCriticalWriteFault), kDeviceFault},
      {"NotReady", Critical(kCriticalNotReady), kDiskNotReady},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputFailureNumber(c.error, kDos5), c.number) << c.name;
  }
}

}  // namespace
}  // namespace trovane
