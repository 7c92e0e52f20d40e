// The rules of the Lastuser file's open for appending, step by step: one
// table of every step's failures and what follows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::Critical;
using testing::DosCode;

constexpr DosVersion kDos5{5, 0};
constexpr DosVersion kDos3{3, 0};
constexpr DosVersion kDos2{2, 10};

// Which failure the number is raised for: the step's own, the refusal
// that led to the write-only test, or none (a plain raise).
enum class Cause { kStep, kRefusal, kNone };

struct Expected {
  AppendNext next;
  int number;
  bool remove_made;
  Cause cause;
};

struct AppendCase {
  const char* name;
  AppendStep step;
  DosError error;
  DosError refusal;  // for the write-only test
  DosVersion version;
  Expected choice;
};

Expected Goes(AppendNext next) {
  return {next, 0, false, Cause::kNone};
}
Expected Fails(int number, bool remove_made = false,
               Cause cause = Cause::kStep) {
  return {AppendNext::kFail, number, remove_made, cause};
}

// Every rule of the open: what each step's failure leads to, the number
// raised, whether a file this run made goes, and which failure is reported.
std::vector<AppendCase> AppendCases() {
  const auto kOpenStep = AppendStep::kOpen;
  const auto kCreate = AppendStep::kCreate;
  const auto kReopen = AppendStep::kOpenCreated;
  const auto kWriteOnly = AppendStep::kWriteOnly;
  const DosError kNone;
  const DosError kDenied = DosCode(kDosAccessDenied);
  const DosError kBusy = DosCode(kDosAccessDenied, kDosSharingViolation);
  const DosError kLocked = DosCode(kDosAccessDenied, kDosLockViolation);
  const DosError kProtected = Critical(kCriticalWriteProtected);
  const DosError kNotReady = Critical(kCriticalNotReady);
  return {
      // The first open.
      {"OpenPathNotFound", kOpenStep, DosCode(kDosPathNotFound), kNone, kDos5,
       Fails(kPathNotFound)},
      {"OpenDeniedTestsWriteOnly", kOpenStep, kDenied, kNone, kDos5,
       Goes(AppendNext::kTestWriteOnly)},
      {"OpenBusyTestsWriteOnly", kOpenStep, kBusy, kNone, kDos5,
       Goes(AppendNext::kTestWriteOnly)},
      {"OpenMissingCreates", kOpenStep, DosCode(kDosFileNotFound), kNone, kDos5,
       Goes(AppendNext::kCreate)},
      {"OpenNoHandle", kOpenStep, DosCode(kDosTooManyOpenFiles), kNone, kDos5,
       Fails(kTooManyFiles)},
      {"OpenNoMemory", kOpenStep, DosCode(kDosInsufficientMemory), kNone, kDos5,
       Fails(kOutOfMemory)},
      {"OpenOtherCode", kOpenStep, DosCode(kDosInvalidDrive), kNone, kDos5,
       Fails(kPathFileAccess)},
      {"OpenDiskNotReady", kOpenStep, kNotReady, kNone, kDos5,
       Fails(kDiskNotReady)},
      {"OpenWriteProtected", kOpenStep, kProtected, kNone, kDos5,
       Fails(kPermissionDenied)},
      // The creation of the missing file.
      {"CreateFoundItMade", kCreate, DosCode(kDosFileExists), kNone, kDos5,
       Goes(AppendNext::kOpenCreated)},
      {"CreateNoDirectoryEntry", kCreate,
       DosCode(kDosAccessDenied, kDosCannotMakeDirEntry), kNone, kDos5,
       Fails(kTooManyFiles)},
      {"CreateFileNotFound", kCreate, DosCode(kDosFileNotFound), kNone, kDos5,
       Fails(kFileNotFound)},
      {"CreatePathNotFound", kCreate, DosCode(kDosPathNotFound), kNone, kDos5,
       Fails(kPathFileAccess)},
      {"CreateDenied", kCreate, kDenied, kNone, kDos5, Fails(kPathFileAccess)},
      {"CreateNoHandle", kCreate, DosCode(kDosTooManyOpenFiles), kNone, kDos5,
       Fails(kTooManyFiles)},
      {"CreateWriteProtected", kCreate, kProtected, kNone, kDos5,
       Fails(kPermissionDenied)},
      {"CreateDiskNotReady", kCreate, kNotReady, kNone, kDos5,
       Fails(kDiskNotReady)},
      // A dry run's check of the creation: as the creation. A name found
      // there (a link that leads nowhere, a twin in another case) is
      // opened again, as the transfer opens it after its creation fails.
      {"CheckFoundAFile", AppendStep::kCheckCreate, DosCode(kDosFileExists),
       kNone, kDos5, Goes(AppendNext::kOpenCreated)},
      {"CheckNoDirectoryEntry", AppendStep::kCheckCreate,
       DosCode(kDosAccessDenied, kDosCannotMakeDirEntry), kNone, kDos5,
       Fails(kTooManyFiles)},
      {"CheckFileNotFound", AppendStep::kCheckCreate, DosCode(kDosFileNotFound),
       kNone, kDos5, Fails(kFileNotFound)},
      {"CheckDiskNotReady", AppendStep::kCheckCreate, kNotReady, kNone, kDos5,
       Fails(kDiskNotReady)},
      // The open after the creation: the file made here goes, unless
      // another holder refused it.
      {"ReopenDeniedTestsWriteOnly", kReopen, kDenied, kNone, kDos5,
       Goes(AppendNext::kTestWriteOnly)},
      {"ReopenBusyTestsWriteOnly", kReopen, kBusy, kNone, kDos5,
       Goes(AppendNext::kTestWriteOnly)},
      {"ReopenGoneMeanwhile", kReopen, DosCode(kDosFileNotFound), kNone, kDos5,
       Fails(kFileNotFound, true)},
      {"ReopenOtherCode", kReopen, DosCode(kDosPathNotFound), kNone, kDos5,
       Fails(kPathFileAccess, true)},
      {"ReopenOtherCodeAnotherHolder", kReopen,
       DosCode(kDosInvalidHandle, kDosLockViolation), kNone, kDos5,
       Fails(kPathFileAccess, false)},
      {"ReopenNoHandle", kReopen, DosCode(kDosTooManyOpenFiles), kNone, kDos5,
       Fails(kTooManyFiles, true)},
      {"ReopenDiskNotReady", kReopen, kNotReady, kNone, kDos5,
       Fails(kDiskNotReady, true)},
      // The write-only test after access denied.
      {"WriteOnlyAllowedCannotReadBack", kWriteOnly, kNone, kDenied, kDos5,
       Fails(kPathFileAccess, true, Cause::kNone)},
      {"WriteOnlyAllowedOnceTheHolderLetGo", kWriteOnly, kNone, kBusy, kDos5,
       Fails(kPermissionDenied, false, Cause::kRefusal)},
      {"WriteOnlyAllowedAfterALock", kWriteOnly, kNone, kLocked, kDos3,
       Fails(kPermissionDenied, false, Cause::kRefusal)},
      {"WriteOnlyAllowedSharingOnDos2", kWriteOnly, kNone, kBusy, kDos2,
       Fails(kPathFileAccess, false, Cause::kRefusal)},
      {"WriteOnlyDeniedToo", kWriteOnly, kDenied, kDenied, kDos5,
       Fails(kPathFileAccess, true)},
      {"WriteOnlyBusy", kWriteOnly, kBusy, kDenied, kDos5,
       Fails(kPermissionDenied, false)},
      {"WriteOnlyDeniedAfterBusy", kWriteOnly, kDenied, kBusy, kDos5,
       Fails(kPathFileAccess, false)},
      {"WriteOnlyWriteProtected", kWriteOnly, kProtected, kDenied, kDos5,
       Fails(kPermissionDenied, true)},
      {"WriteOnlyDiskNotReady", kWriteOnly, kNotReady, kBusy, kDos5,
       Fails(kDiskNotReady, false)},
      // The holder that kept the file deleted it meanwhile: its refusal
      // stands, not the missing name.
      {"WriteOnlyGoneAfterBusy", kWriteOnly, DosCode(kDosFileNotFound), kBusy,
       kDos5, Fails(kPermissionDenied, false, Cause::kRefusal)},
      {"WriteOnlyDirectoryGoneAfterBusy", kWriteOnly, DosCode(kDosPathNotFound),
       kBusy, kDos5, Fails(kPermissionDenied, false, Cause::kRefusal)},
      {"WriteOnlyGoneAfterALockOnDos2", kWriteOnly, DosCode(kDosFileNotFound),
       kBusy, kDos2, Fails(kPathFileAccess, false, Cause::kRefusal)},
      {"WriteOnlyGoneAfterDenied", kWriteOnly, DosCode(kDosFileNotFound),
       kDenied, kDos5, Fails(kPathFileAccess, true)},
  };
}

class AppendOpenChoice : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendOpenChoice, NextStepNumberAndRemoval) {
  const AppendCase& c = GetParam();
  AppendChoice choice = ChooseAppendOpen(c.step, c.error, c.refusal, c.version);
  EXPECT_EQ(int(choice.next), int(c.choice.next));
  EXPECT_EQ(choice.number, c.choice.number);
  EXPECT_EQ(choice.remove_made, c.choice.remove_made);
  if (c.choice.next != AppendNext::kFail) return;
  const DosError cause = c.choice.cause == Cause::kStep      ? c.error
                         : c.choice.cause == Cause::kRefusal ? c.refusal
                                                             : DosError();
  EXPECT_EQ(choice.cause.code, cause.code);
  EXPECT_EQ(choice.cause.extended, cause.extended);
  EXPECT_EQ(choice.cause.critical, cause.critical);
}

INSTANTIATE_TEST_SUITE_P(Rows, AppendOpenChoice,
                         ::testing::ValuesIn(AppendCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trovane
