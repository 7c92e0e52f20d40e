// The fatal stop's close step on the one file a run writes: the Lastuser
// file with its record still in the buffer, alone or beside the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "faxlog/log_fields.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_record.h"
#include "runtime/close.h"
#include "runtime/fatal_stop_test_world.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using namespace fatal_stop_test;
using testing::Critical;
using testing::DosCode;

// In capitals, as the fake disk files it, although the tests open it in mixed case; a lookup by
// the other spelling would miss it.
const Text kLastuser = "C:\\BBS\\MCMAIL1.INH";

// Opens the Lastuser file and writes one record to its buffer.
void OpenAndWriteRecord(World& world) {
  // The open must come first, since the record goes to the buffer of the channel it sets up. If
  // the open raises, as in the last two tests, no record is written.
  OpenLastuserFile(world.runtime, "C:\\BBS\\Mcmail1.Inh");
  LogFields fields;
  fields.Field46 = "ACME";
  fields.Field1 = "12:00";
  fields.Field7 = "01/02";
  WriteLastuserRecord(world.runtime, fields);
}

TEST(FatalStopClose, PendingOutputStillReachesTheFile) {
  World world(true, false);
  OpenAndWriteRecord(world);
  world.Stop(kOutOfStringSpace, kSiteWriteRecord);
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.disk.files[kLastuser].size(), 202u);
  EXPECT_EQ(world.disk.OpenHandles(), 0);
  EXPECT_EQ(Count(world.system.stdout_bytes, " in module "), 1u);
}

TEST(FatalStopClose, PersistingWriteFaultGivesTwoReports) {
  World world;
  world.disk.AddFile(kLastuser, "old");
  OpenAndWriteRecord(world);
  for (FakeDisk::Op op :
       {FakeDisk::kWrite, FakeDisk::kCommit, FakeDisk::kClose}) {
    world.disk.always[op] = Critical(0x0A);
  }
  EXPECT_EQ(world.Run([&] { CloseAll(world.runtime, kSiteCloseAll); }),
            kDeviceFault);
  const Text report = "Device fault in module TROVANE  at address 1000:0131";
  EXPECT_EQ(world.screen.RowText(2, 1, int(report.size())), report);
  EXPECT_EQ(world.screen.RowText(3), Text(80, ' '));
  EXPECT_EQ(world.screen.RowText(4, 1, int(report.size())), report);
  EXPECT_EQ(world.screen.RowText(5), Text(80, ' '));
  EXPECT_EQ(world.screen.RowText(6, 1, 31), kPrompt);
  EXPECT_EQ(world.screen.RowText(8), Text(80, ' '));
  EXPECT_EQ(world.keyboard.waits, 1);
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.disk.files[kLastuser], "old");
  // The close step tried the file once, then gave its handle back.
  int commits = 0, closes = 0;
  for (const std::string& entry : world.disk.log) {
    commits += entry == "commit";
    closes += entry == "close";
  }
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(closes, 1);
}

TEST(FatalStopClose, DiskFullAtTheCloseGivesOneReport) {
  World world(true, false);
  world.disk.AddFile(kLastuser, Text("before\x1A", 7));
  OpenAndWriteRecord(world);
  // Room for 100 bytes cannot take the record of 202.
  world.disk.write_room = 100;
  EXPECT_EQ(world.Run([&] { CloseAll(world.runtime, kSiteCloseAll); }),
            kDiskFull);
  EXPECT_EQ(world.system.stdout_bytes,
            "\r\nDisk full in module TROVANE  at address 1000:0131\r\n");
  // All 7 bytes are as before, the end-of-file mark included, though the append position lies on
  // that mark and a written record would have replaced it.
  EXPECT_EQ(world.disk.files[kLastuser], Text("before\x1A", 7));
  EXPECT_EQ(world.disk.OpenHandles(), 0);
}

TEST(FatalStopClose, NestedFailureKeepsTheFirstCallSite) {
  World world(true, false);
  OpenAndWriteRecord(world);
  Handle other = -1;
  world.disk.AddFile("C:\\OTHER", "x");
  ASSERT_TRUE(
      world.disk
          .Open("C:\\OTHER", Access::kRead, Sharing::kCompatibility, &other)
          .ok());
  world.files.log.Take(other);
  world.disk.next[FakeDisk::kWrite] = {DosCode(0x05, 0x20)};
  world.Stop(kOutOfStringSpace, kSiteWriteRecord);
  EXPECT_EQ(world.system.stdout_bytes,
            "\r\nOut of string space in module TROVANE  at address "
            "1000:0106\r\n"
            "\r\nPermission denied in module TROVANE  at address "
            "1000:0106\r\n");
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.disk.OpenHandles(), 0);
  EXPECT_TRUE(world.disk.files[kLastuser].empty());
}

// The log and the Lastuser file open at once: the close step closes the
// Lastuser file first, then the log, each whatever the other met, and each
// adds at most one report of its own.
TEST(FatalStopClose, ClosesTheLastuserFileThenTheLogOneReportEach) {
  World world(true, false);
  world.disk.AddFile("C:\\FAXIN.LOG", "log");
  Handle log = -1;
  ASSERT_TRUE(
      world.disk
          .Open("C:\\FAXIN.LOG", Access::kRead, Sharing::kCompatibility, &log)
          .ok());
  world.files.log.Take(log);
  OpenAndWriteRecord(world);
  world.disk.log.clear();
  // The Lastuser file's commit meets a write fault, which leaves it open,
  // so the close step gives it up, put back as it was: made by the run, it
  // goes again. Only then is the log closed, and its close is refused.
  world.disk.next[FakeDisk::kCommit] = {Critical(0x0A)};
  world.disk.next[FakeDisk::kClose] = {DosError(), DosCode(0x06)};
  world.Stop(kOutOfStringSpace, kSiteWriteRecord);
  EXPECT_EQ(world.system.stdout_bytes,
            "\r\nOut of string space in module TROVANE  at address "
            "1000:0106\r\n"
            "\r\nDevice fault in module TROVANE  at address 1000:0106\r\n"
            "\r\nPath/File access error in module TROVANE  at address "
            "1000:0106\r\n");
  EXPECT_EQ(world.disk.log, (std::vector<std::string>{
                                "write 202", "commit", "truncate", "close",
                                "delete C:\\BBS\\MCMAIL1.INH", "close"}));
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.disk.OpenHandles(), 0);
}

TEST(FatalStopClose, FileLeftOpenByItsFailureIsNotTriedAgain) {
  World world(true, false);
  OpenAndWriteRecord(world);
  world.disk.always[FakeDisk::kCommit] = Critical(0x02, true);
  world.Stop(kOutOfStringSpace, kSiteWriteRecord);
  EXPECT_EQ(Count(world.system.stdout_bytes, "Device timeout in module"), 1u);
  EXPECT_FALSE(world.files.AnyOpen());
  int commits = 0;
  for (const std::string& entry : world.disk.log) commits += entry == "commit";
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(world.disk.OpenHandles(), 0);
}

TEST(FatalStopClose, ReleasedFileInProgressAddsNoReport) {
  World world(true, false);
  // The file must exist beforehand, because the open reads only a file that is already there.
  world.disk.AddFile(kLastuser, "abc");
  world.disk.next[FakeDisk::kRead] = {DosCode(0x05)};
  EXPECT_EQ(world.Run([&] { OpenAndWriteRecord(world); }), kPathFileAccess);
  EXPECT_EQ(Count(world.system.stdout_bytes, " in module "), 1u);
  EXPECT_EQ(world.disk.OpenHandles(), 0);
  EXPECT_EQ(world.disk.files[kLastuser], "abc");
}

TEST(FatalStopClose, FileInProgressLeftOpenIsClosedQuietly) {
  World world(true, false);
  world.disk.AddFile(kLastuser, "abc");
  // Here the open fails at the seek, with the handle already obtained.
  world.disk.next[FakeDisk::kSeek] = {DosCode(0x19)};
  EXPECT_EQ(world.Run([&] { OpenAndWriteRecord(world); }), kBadRecordNumber);
  EXPECT_EQ(Count(world.system.stdout_bytes, " in module "), 1u);
  EXPECT_EQ(world.disk.OpenHandles(), 0);
  EXPECT_EQ(world.disk.files[kLastuser], "abc");
  // Closing the handle is the last thing done to the disk, and the count above shows that it adds
  // no report.
  EXPECT_EQ(world.disk.log.back(), "close");
}

}  // namespace
}  // namespace trovane
