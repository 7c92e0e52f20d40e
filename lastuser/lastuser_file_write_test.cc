/*
 * Checks how bytes for the open Lastuser file gather in a pending buffer, go to the disk in blocks
 * of 512 and leave the rest for the close, and what the file holds when the disk refuses them or
 * runs full. The buffer belongs to the run's open files, so the last bytes show up in the file
 * only after CloseAllFiles. The full-disk cases repeat a whole run for every amount of room up to
 * the record's size, and then let the fatal stop follow the failed close.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_file_test_world.h"
#include "lastuser/lastuser_record.h"
#include "runtime/close.h"
#include "runtime/diagnosis.h"
#include "tests/support/expect_failure.h"

namespace trovane {
namespace {

using testing::DosCode;
using testing::FakeDisk;
using testing::kPrepared;
using testing::Pattern;
using testing::SampleFields;
using testing::WithMarks;
using testing::World;

// ---- writing ----

class WriteBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mark makes offset 10 the append position of this 50-byte file, so new bytes cover old
    // ones before the file grows.
    world_.fake.disk.AddFile(kPrepared, WithMarks(50, {10}));
    ASSERT_EQ(world_.Open(), 0);
    world_.fake.disk.log.clear();
  }
  OpenFile& lastuser() { return world_.files.lastuser; }
  std::vector<std::string>& log() { return world_.fake.disk.log; }
  Text& file() { return world_.fake.disk.files[kPrepared]; }
  World world_;
};

// Nine bytes and "end" make 12, which cover offsets 10 to 21; the old bytes from offset 22 on
// remain.
TEST_F(WriteBytesTest, BytesPassUnchanged) {
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end.
  const Text bytes("\x00\x0D\x0A\x1A\x09\xFF\x7F z", 9);
  WriteBytes(world_.runtime, world_.files.lastuser, bytes, kSiteWriteRecord);
  WriteBytes(world_.runtime, world_.files.lastuser, "", kSiteWriteRecord);
  WriteBytes(world_.runtime, world_.files.lastuser, "end", kSiteWriteRecord);
  EXPECT_EQ(world_.files.buffers.pending.view(), bytes + "end");
  EXPECT_TRUE(log().empty());
  ASSERT_EQ(world_.CloseAllFiles(), 0);
  // The file is never cut: what lies behind the new bytes stays.
  EXPECT_EQ(file(), Pattern(10) + bytes + "end" + Pattern(50).substr(22));
}

TEST_F(WriteBytesTest, AFullBufferGoesToTheDisk) {
  WriteBytes(world_.runtime, world_.files.lastuser, Text(511, 'a'),
             kSiteWriteRecord);
  EXPECT_TRUE(log().empty());
  // Byte 512 fills the buffer, which is written at once and not when a further byte arrives.
  WriteBytes(world_.runtime, world_.files.lastuser, "b", kSiteWriteRecord);
  EXPECT_EQ(log(), std::vector<std::string>{"write 512"});
  EXPECT_TRUE(world_.files.buffers.pending.empty());
  EXPECT_EQ(file(), Pattern(10) + Text(511, 'a') + "b");

  log().clear();
  // 1100 bytes are two blocks of 512, written now, and 76 bytes that stay pending until the close.
  WriteBytes(world_.runtime, world_.files.lastuser, Pattern(1100),
             kSiteWriteRecord);
  EXPECT_EQ(log(), (std::vector<std::string>{"write 512", "write 512"}));
  EXPECT_EQ(world_.files.buffers.pending.view(), Pattern(1100).substr(1024));
  ASSERT_EQ(world_.CloseAllFiles(), 0);
  EXPECT_EQ(file(), Pattern(10) + Text(511, 'a') + "b" + Pattern(1100));
}

// A write in the middle of the run that is refused is not a file in
// progress: the file is put back and stays open for the close step.
TEST_F(WriteBytesTest, RefusedMidRunWriteKeepsTheFileOpen) {
  // A copy, because file() refers to the disk's live contents.
  const Text old = file();
  world_.fake.disk.next[FakeDisk::kWrite] = {DosCode(kDosAccessDenied)};
  EXPECT_FAILURE(kPathFileAccess, kSiteWriteRecord, [&] {
    WriteBytes(world_.runtime, world_.files.lastuser, Text(600, 'x'),
               kSiteWriteRecord);
  });
  EXPECT_TRUE(world_.files.lastuser.open);
  EXPECT_TRUE(world_.files.buffers.pending.empty());
  EXPECT_EQ(file(), old);
  log().clear();
  ASSERT_EQ(world_.CloseAllFiles(), 0);
  // The output that failed is not tried again.
  EXPECT_EQ(log(), (std::vector<std::string>{"commit", "close"}));
  EXPECT_EQ(file(), old);
}

TEST_F(WriteBytesTest, ShortMidRunWriteIsDiskFullWithTheFileClosed) {
  const Text old = file();
  // The disk takes 100 of the 512 bytes. They are taken back, and unlike after a refused write the
  // file is closed at once.
  world_.fake.disk.write_room = 100;
  EXPECT_FAILURE(kDiskFull, kSiteWriteRecord, [&] {
    WriteBytes(world_.runtime, world_.files.lastuser, Text(512, 'x'),
               kSiteWriteRecord);
  });
  EXPECT_FALSE(world_.files.lastuser.open);
  EXPECT_EQ(world_.fake.disk.OpenHandles(), 0);
  EXPECT_EQ(file(), old);
}

// ---- a full disk at the close: the file as it was, at every length ----

struct FullDiskCase {
  const char* name;
  // nullopt means there is no file and the open makes it; an empty Text is an existing file of 0
  // bytes.
  std::optional<Text> contents;
};

class FullDiskAtTheClose : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskAtTheClose, LeavesTheFileAsItWasAtEveryLength) {
  const FullDiskCase& c = GetParam();
  const Text record = LastuserRecord(SampleFields(), 2026);
  // The upper bound is included: the last round has room for the whole record and is the one that
  // succeeds.
  for (size_t room = 0; room <= record.size(); ++room) {
    World world;
    if (c.contents) world.fake.disk.AddFile(kPrepared, *c.contents);
    // Must be the year given to LastuserRecord above, or the expected record would differ from the
    // written one.
    world.fake.system.year = 2026;
    ASSERT_EQ(world.Open(), 0);
    const Text before = world.fake.disk.files[kPrepared];
    WriteLastuserRecord(world.runtime, SampleFields());
    // Set before the close, because that is when the buffered record goes to the disk.
    world.fake.disk.write_room = room;
    int number = world.CloseAllFiles();
    const Text& after = world.fake.disk.files[kPrepared];
    if (room < record.size()) {
      EXPECT_EQ(number, kDiskFull) << room;
      EXPECT_EQ(after, before) << room;
      // Already closed: the close step has nothing left to report.
      EXPECT_FALSE(world.files.lastuser.open) << room;
      EXPECT_EQ(world.fake.disk.OpenHandles(), 0) << room;
      // With output redirected and the flags settled again, the report lands in stdout_bytes,
      // where the exact comparison also rules out a second report.
      world.fake.system.stdout_console = false;
      world.console.SettleFlags();
      FatalStop(world.runtime, number, kSiteCloseAll);
      EXPECT_EQ(world.fake.system.stdout_bytes,
                "\r\nDisk full in module TROVANE  at address 1000:0131\r\n")
          << room;
      EXPECT_EQ(world.fake.disk.files[kPrepared], before) << room;
    } else {
      EXPECT_EQ(number, 0);
      // Without a mark, find gives npos and all of the old contents stay. With the mark at 10 of
      // 50 bytes, 10 stay and the record covers the other 40.
      EXPECT_EQ(after, before.substr(0, before.find('\x1A')) + record);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDiskAtTheClose,
    ::testing::Values(FullDiskCase{"NewFile", std::nullopt},
                      FullDiskCase{"EmptyFile", Text()},
                      FullDiskCase{"RecordsBefore", Pattern(404)},
                      FullDiskCase{"MarkTailOverwritten", WithMarks(50, {10})},
                      FullDiskCase{"EndsInMark", WithMarks(300, {299})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane
