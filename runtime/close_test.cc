#include "runtime/close.h"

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
using Log = std::vector<std::string>;

const Text kFile = "C:\\MCMAIL1.INH";
// 50 bytes with an end-of-file byte at 10: output goes to offset 10 on.
const Text kOld = Text("0123456789") + '\x1A' + Text(39, 'o');
// Smaller than the 512-byte write buffer, so the whole record can wait there and leave in one
// write.
const Text kRecord = Text(202, 'R');

class CloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.disk.AddFile(kFile, kOld);
    fake_.disk.AddFile("C:\\LOG", "log");
    Handle handle = -1;
    ASSERT_TRUE(
        fake_.disk.Open(kFile, Access::kReadWrite, Sharing::kDenyWrite, &handle)
            .ok());
    int64_t position = 0;
    fake_.disk.Seek(handle, 10, SeekFrom::kStart, &position);
    lastuser().Take(handle);
    lastuser().output = true;
    lastuser().append_position = 10;
    files_.buffers.old_tail.Assign(kOld.substr(10));
    files_.buffers.pending.Assign(kRecord);
    fake_.disk.log.clear();
  }
  // Opens the plain file as the log, beside the file being appended to.
  void OpenLog() {
    Handle handle = -1;
    ASSERT_TRUE(
        fake_.disk
            .Open("C:\\LOG", Access::kRead, Sharing::kCompatibility, &handle)
            .ok());
    files_.log.Take(handle);
    fake_.disk.log.clear();
  }
  // The number that closing the appended file raises, 0 when it succeeds.
  int Close() {
    return testing::RaisedNumber(
        kSiteCloseAll, [&] { CloseFile(runtime_, lastuser(), kSiteCloseAll); });
  }
  OpenFile& lastuser() { return files_.lastuser; }
  // Every change of the file (the output, its commit, a put-back) came in
  // one section that no signal could enter, and the signals were let in
  // again before the run went on, a raise included.
  void ExpectOneHeldSection() {
    EXPECT_EQ(fake_.system.signal_holds, 1);
    EXPECT_EQ(fake_.system.signals_held, 0);
    EXPECT_EQ(fake_.disk.changes_unheld, Log{});
  }
  Text& file() { return fake_.disk.files[kFile]; }
  Log& log() { return fake_.disk.log; }

  FakePlatform fake_;
  Console console_{fake_.platform};
  OpenFiles files_;
  Runtime runtime_{fake_.platform, console_, files_};
};

TEST_F(CloseTest, OutputIsWrittenInOneWriteCommittedAndClosed) {
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(log(), (Log{"write 202", "commit", "close"}));
  EXPECT_EQ(file(), kOld.substr(0, 10) + kRecord);
  ExpectOneHeldSection();
  EXPECT_FALSE(lastuser().open);
  EXPECT_EQ(fake_.disk.OpenHandles(), 0);
}

// A file the run wrote nothing to has nothing to commit (a catch-up with
// no fax to append, or the first open of a long file's catch-up).
TEST_F(CloseTest, NothingWrittenWritesAndCommitsNothing) {
  files_.buffers.pending.clear();
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(log(), (Log{"close"}));
  EXPECT_EQ(file(), kOld);
  EXPECT_EQ(fake_.system.signal_holds, 0);
}

// What the run wrote before the close is committed by it, though nothing
// is left to write.
TEST_F(CloseTest, NothingPendingStillCommitsWhatWasWritten) {
  WritePending(runtime_, lastuser(), kSiteCloseAll, /*in_progress=*/false);
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(log(), (Log{"write 202", "commit", "close"}));
  EXPECT_EQ(file(), kOld.substr(0, 10) + kRecord);
}

TEST_F(CloseTest, PlainFileIsJustClosed) {
  OpenLog();
  CloseFile(runtime_, files_.log, kSiteCloseLog);
  EXPECT_EQ(log(), (Log{"close"}));
  EXPECT_FALSE(files_.log.open);
  EXPECT_TRUE(lastuser().open);
}

struct WriteFailureCase {
  const char* name;
  FakeDisk::Op op;
  DosError error;
  int number;
  bool released;  // the file given up and its handle closed
};

class CloseFailure : public CloseTest,
                     public ::testing::WithParamInterface<WriteFailureCase> {};

// Whatever goes wrong once output has reached the file, the file is put
// back as it was: a half record would spoil every record after it.
TEST_P(CloseFailure, PutsTheFileBackAndReleasesByTheRules) {
  const WriteFailureCase& c = GetParam();
  fake_.disk.next[c.op] = {c.error};
  EXPECT_EQ(Close(), c.number);
  EXPECT_EQ(file(), kOld);
  ExpectOneHeldSection();
  EXPECT_EQ(lastuser().open, !c.released);
  EXPECT_EQ(fake_.disk.OpenHandles(), c.released ? 0 : 1);
  if (!c.released) {
    // Output whose writing failed is never tried again.
    EXPECT_TRUE(files_.buffers.pending.empty());
    log().clear();
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(log(), (Log{"commit", "close"}));
    EXPECT_EQ(file(), kOld);
  }
}

// The number and the release depend on the error, not on the call: Critical(0x0A) keeps the
// channel open after a write and after a commit alike. DosCode(0x05) alone is a path or file
// access error, but with 0x20 beside it permission is denied. The names become parts of test
// names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseFailure,
    ::testing::Values(WriteFailureCase{"WriteRefused", FakeDisk::kWrite,
                                       DosCode(0x05), kPathFileAccess, true},
                      WriteFailureCase{"WriteSharing", FakeDisk::kWrite,
                                       DosCode(0x05, 0x20), kPermissionDenied,
                                       true},
                      WriteFailureCase{"WriteProtected", FakeDisk::kWrite,
                                       Critical(0x00), kPermissionDenied, true},
                      WriteFailureCase{"WriteFault", FakeDisk::kWrite,
                                       Critical(0x0A), kDeviceFault, false},
                      WriteFailureCase{"WriteNotReady", FakeDisk::kWrite,
                                       Critical(0x02), kDiskNotReady, true},
                      WriteFailureCase{"CommitRefused", FakeDisk::kCommit,
                                       DosCode(0x05), kPathFileAccess, true},
                      WriteFailureCase{"CommitFault", FakeDisk::kCommit,
                                       Critical(0x0A), kDeviceFault, false},
                      WriteFailureCase{"CommitGeneralFailure",
                                       FakeDisk::kCommit, Critical(0x0C),
                                       kDeviceIoError, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is how many bytes the disk still takes. With 39 the new bytes end at offset 49,
// inside the old file; with 40 they end at its old length of 50; with 41 they pass it by one,
// which only the cut can remove.
class ShortWrite : public CloseTest,
                   public ::testing::WithParamInterface<size_t> {};

TEST_P(ShortWrite, IsDiskFullWithTheFileClosedAndAsItWas) {
  fake_.disk.write_room = GetParam();
  EXPECT_EQ(Close(), kDiskFull);
  EXPECT_EQ(file(), kOld);
  ExpectOneHeldSection();
  EXPECT_FALSE(lastuser().open);
  EXPECT_EQ(fake_.disk.OpenHandles(), 0);
  EXPECT_EQ(log().back(), "close");
}

// Shorter than the old tail, as long as it, longer, one byte short.
INSTANTIATE_TEST_SUITE_P(Rooms, ShortWrite,
                         ::testing::Values(0, 1, 39, 40, 41, 201));

TEST_F(CloseTest, RefusedCloseIsNotTriedAgain) {
  fake_.disk.next[FakeDisk::kClose] = {DosCode(0x06)};
  EXPECT_EQ(Close(), kPathFileAccess);
  EXPECT_EQ(log(), (Log{"write 202", "commit", "close"}));
  EXPECT_FALSE(lastuser().open);
}

TEST_F(CloseTest, CloseFaultLeavesNothingForTheCloseStep) {
  fake_.disk.next[FakeDisk::kClose] = {Critical(0x0A)};
  EXPECT_EQ(Close(), kDeviceFault);
  EXPECT_FALSE(lastuser().open);
  EXPECT_EQ(log(), (Log{"write 202", "commit", "close"}));
}

TEST_F(CloseTest, MidRunWriteIsNotInProgress) {
  fake_.disk.next[FakeDisk::kWrite] = {DosCode(0x05)};
  EXPECT_FAILURE(kPathFileAccess, kSiteWriteRecord, [&] {
    WritePending(runtime_, lastuser(), kSiteWriteRecord, /*in_progress=*/false);
  });
  EXPECT_TRUE(lastuser().open);
  EXPECT_EQ(file(), kOld);
  ExpectOneHeldSection();
}

TEST_F(CloseTest, WritePendingSucceedsQuietly) {
  WritePending(runtime_, lastuser(), kSiteWriteRecord, /*in_progress=*/false);
  EXPECT_EQ(log(), (Log{"write 202"}));
  EXPECT_TRUE(files_.buffers.pending.empty());
  WritePending(runtime_, lastuser(), kSiteWriteRecord, /*in_progress=*/false);
  EXPECT_EQ(log().size(), 1u);
}

// The Lastuser file first, then the log.
TEST_F(CloseTest, CloseAllGoesInItsOrderAndStopsAtTheFirstFailure) {
  OpenLog();
  CloseAll(runtime_, kSiteCloseAll);
  EXPECT_EQ(log(), (Log{"write 202", "commit", "close", "close"}));
  EXPECT_FALSE(files_.AnyOpen());

  SetUp();
  OpenLog();
  fake_.disk.next[FakeDisk::kWrite] = {DosCode(0x05)};
  EXPECT_FALSE(Attempt([&] { CloseAll(runtime_, kSiteCloseAll); }).done());
  EXPECT_FALSE(lastuser().open);
  EXPECT_TRUE(files_.log.open);

  files_.log.Forget();
  log().clear();
  CloseAll(runtime_, kSiteCloseAll);
  EXPECT_TRUE(log().empty());
}

TEST_F(CloseTest, RestoreWritesTheOldTailBackAndCuts) {
  WritePending(runtime_, lastuser(), kSiteWriteRecord, false);
  ASSERT_EQ(file().size(), 212u);
  log().clear();
  RestoreOldContents(runtime_, lastuser());
  EXPECT_EQ(log(), (Log{"write 40", "truncate"}));
  EXPECT_EQ(file(), kOld);
}

TEST_F(CloseTest, RestoreOfAFileThatHadNoTailOnlyCuts) {
  lastuser().append_position = 50;
  files_.buffers.old_tail.clear();
  int64_t position = 0;
  fake_.disk.Seek(lastuser().handle, 50, SeekFrom::kStart, &position);
  WritePending(runtime_, lastuser(), kSiteWriteRecord, false);
  log().clear();
  RestoreOldContents(runtime_, lastuser());
  EXPECT_EQ(log(), (Log{"truncate"}));
  EXPECT_EQ(file(), kOld);
}

TEST_F(CloseTest, RestoreGivesUpQuietlyWhenItCannot) {
  WritePending(runtime_, lastuser(), kSiteWriteRecord, false);
  const Text written = file();
  fake_.disk.next[FakeDisk::kSeek] = {DosCode(0x01)};
  RestoreOldContents(runtime_, lastuser());
  EXPECT_EQ(file(), written);
  // A tail that does not go back whole is not followed by a cut, which
  // would lose what it could not write.
  fake_.disk.next[FakeDisk::kWrite] = {DosCode(0x05)};
  log().clear();
  RestoreOldContents(runtime_, lastuser());
  EXPECT_EQ(log(), (Log{"write 40"}));
  EXPECT_EQ(file(), written);
}

// A cut the disk takes without shrinking the file: the size after it tells
// that the file is not as it was, and the run notes both sizes.
TEST_F(CloseTest, RestoreChecksTheSizeAfterTheCut) {
  WritePending(runtime_, lastuser(), kSiteWriteRecord, false);
  fake_.disk.truncate_keeps_size = true;
  EXPECT_FALSE(RestoreOldContents(runtime_, lastuser()));
  EXPECT_TRUE(runtime_.diagnosis.uncut.noted);
  EXPECT_EQ(runtime_.diagnosis.uncut.size, 212);
  EXPECT_EQ(runtime_.diagnosis.uncut.old_size,
            static_cast<int64_t>(kOld.size()));
  EXPECT_TRUE(lastuser().written);

  fake_.disk.truncate_keeps_size = false;
  runtime_.diagnosis.uncut = Diagnosis::UncutFile();
  EXPECT_TRUE(RestoreOldContents(runtime_, lastuser()));
  EXPECT_FALSE(runtime_.diagnosis.uncut.noted);
  EXPECT_EQ(file(), kOld);
}

}  // namespace
}  // namespace trovane
