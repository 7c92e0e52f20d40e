// The dry run's check of the Lastuser file and the listing's reading of it,
// against the append they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_file_test_world.h"
#include "lastuser/lastuser_record.h"
#include "lastuser/lastuser_records.h"
#include "runtime/close.h"

namespace trovane {
namespace {

using testing::Critical;
using testing::DosCode;
using testing::kPath;
using testing::kPrepared;
using testing::Pattern;
using testing::World;

// True for a log entry that starts with the name of an operation that alters the disk. rfind with
// position 0 can match only at the start, so a path containing "write" does not count, and neither
// does the "check new" entry of the dry run.
bool Changes(const std::string& entry) {
  return entry.rfind("create", 0) == 0 || entry.rfind("write", 0) == 0 ||
         entry.rfind("truncate", 0) == 0 || entry.rfind("delete", 0) == 0 ||
         entry.rfind("commit", 0) == 0;
}

// A disk as a test sets it up, for the real append and the dry run alike.
struct DiskCase {
  // Becomes part of the test's name, so it has to be unique among the cases and hold only letters
  // and digits.
  const char* name;
  std::function<void(testing::FakeDisk&)> set_up;
};

const Text kRecord = LastuserRecord(testing::SampleFields(), 2026);

// The cases give only the state of the disk, not the expected error: the real append supplies that
// when the test runs.
std::vector<DiskCase> DiskCases() {
  return {
      {"Existing", [](auto& d) { d.AddFile(kPrepared, kRecord + kRecord); }},
      {"Empty", [](auto& d) { d.AddFile(kPrepared, ""); }},
      {"EndOfFileMark",
       [](auto& d) { d.AddFile(kPrepared, kRecord + "\x1A"); }},
      {"Missing", [](auto&) {}},
      {"MissingDirectory", [](auto& d) { d.directories.erase("C:\\BBS"); }},
      {"ReadOnly",
       [](auto& d) {
         d.AddFile(kPrepared, kRecord);
         d.read_only.insert(kPrepared);
       }},
      {"HeldByAnother",
       [](auto& d) {
         d.AddFile(kPrepared, kRecord);
         d.held_by_other.insert(kPrepared);
       }},
      {"ADirectory", [](auto& d) { d.AddDirectory(kPrepared); }},
      {"DirectoryFull",
       [](auto& d) {
         // The real append meets this failure when it creates the missing file. The dry run has to
         // arrive at the same number without creating anything.
         d.always[testing::FakeDisk::kCreate] =
             DosCode(kDosAccessDenied, kDosCannotMakeDirEntry);
       }},
      {"CreationRefused",
       [](auto& d) {
         d.always[testing::FakeDisk::kCreate] = DosCode(kDosAccessDenied);
       }},
      {"WriteProtected",
       [](auto& d) { d.always[testing::FakeDisk::kCreate] = Critical(0x00); }},
      {"SeekRefused",
       [](auto& d) {
         // This case and the next need an existing file: for a missing one the check neither seeks
         // nor reads, so the failure would not be met.
         d.AddFile(kPrepared, kRecord);
         d.always[testing::FakeDisk::kSeek] = DosCode(0x19);
       }},
      {"ReadRefused",
       [](auto& d) {
         d.AddFile(kPrepared, kRecord);
         d.always[testing::FakeDisk::kRead] = Critical(0x0B);
       }},
  };
}

class DryRunCheckTest : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DryRunCheckTest, FailsAsTheAppendFailsAndChangesNothing) {
  const DiskCase& c = GetParam();
  World real;
  c.set_up(real.fake.disk);
  const int real_number = real.Open();
  World dry;
  c.set_up(dry.fake.disk);
  const auto files_before = dry.fake.disk.files;
  AppendCheck check;
  const int dry_number = testing::RaisedNumber(kSiteOpenLastuser, [&] {
    check = CheckLastuserFile(dry.runtime, kPath, int64_t(kRecord.size()));
  });
  EXPECT_EQ(dry_number, real_number);
  // What the dry run did to the disk: opens, reads, seeks and closes.
  for (const std::string& entry : dry.fake.disk.log) {
    EXPECT_FALSE(Changes(entry)) << entry;
  }
  EXPECT_EQ(dry.fake.disk.files, files_before);
  if (dry_number == 0) {
    // Closed again; the real run's file sits at the same append position.
    EXPECT_EQ(dry.fake.disk.OpenHandles(), 0);
    EXPECT_FALSE(dry.files.AnyOpen());
    EXPECT_EQ(check.prepared.dos, kPrepared);
    EXPECT_EQ(check.exists, files_before.count(kPrepared) == 1);
    EXPECT_EQ(check.position, real.files.lastuser.append_position);
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, DryRunCheckTest,
                         ::testing::ValuesIn(DiskCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A disk of 1,024-byte clusters with few or none free: the dry run says
// what the transfer's write meets, "Disk full" at the end of the run's
// address, or that the record fits; a record that fits in the unused end
// of the file's last cluster needs no free one.
struct RoomCase {
  const char* name;
  Text contents;  // the file before the run; "-" for no file
  int64_t free_clusters;
  int number;  // what both raise at kSiteCloseAll; 0 for none
};

void PrintTo(const RoomCase& c, std::ostream* os) {
  *os << c.name;
}

class DryRunRoomTest : public ::testing::TestWithParam<RoomCase> {};

void SetUpRoom(testing::FakeDisk& disk, const RoomCase& c) {
  if (c.contents != "-") disk.AddFile(kPrepared, c.contents);
  disk.cluster_size = 1024;
  // The file's own clusters, and the free ones.
  disk.disk_clusters = 0;
  disk.disk_clusters = c.free_clusters - disk.FreeClusters();
}

// What the run raised, and where: "61 at 1000:0131", or "done".
std::string Raised(const Outcome& outcome) {
  if (outcome.done()) return "done";
  return std::to_string(outcome.number) + " at " + FormatCallSite(outcome.site);
}

TEST_P(DryRunRoomTest, FailsAsTheTransfersWriteFails) {
  const RoomCase& c = GetParam();
  World real;
  SetUpRoom(real.fake.disk, c);
  real.fake.system.year = 2026;
  const Outcome transfer = Attempt([&] {
    OpenLastuserFile(real.runtime, kPath);
    WriteLastuserRecord(real.runtime, testing::SampleFields());
    CloseAll(real.runtime, kSiteCloseAll);
  });
  World dry;
  SetUpRoom(dry.fake.disk, c);
  const auto files_before = dry.fake.disk.files;
  const Outcome check = Attempt(
      [&] { CheckLastuserFile(dry.runtime, kPath, int64_t(kRecord.size())); });
  const std::string want = c.number == 0 ? "done"
                                         : std::to_string(c.number) + " at " +
                                               FormatCallSite(kSiteCloseAll);
  EXPECT_EQ(Raised(transfer), want);
  EXPECT_EQ(Raised(check), want);
  // Nothing written, and nothing left open, whatever it says.
  EXPECT_EQ(dry.fake.disk.files, files_before);
  EXPECT_EQ(dry.fake.disk.OpenHandles(), 0);
  // The file a failure names is the Lastuser file, for both.
  EXPECT_EQ(dry.runtime.in_hand.Path(), kPrepared);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, DryRunRoomTest,
    ::testing::Values(
        RoomCase{"NoFreeClusterTheRecordOverflowsTheLast", Pattern(1000), 0,
                 kDiskFull},
        RoomCase{"NoFreeClusterTheRecordFitsInTheLast", Pattern(500), 0, 0},
        RoomCase{"NoFreeClusterTheLastIsFull", Pattern(1024), 0, kDiskFull},
        RoomCase{"OneFreeCluster", Pattern(1000), 1, 0},
        RoomCase{"NewFileNoFreeCluster", "-", 0, kDiskFull},
        RoomCase{"NewFileOneFreeCluster", "-", 1, 0},
        RoomCase{"EmptyFileNoFreeCluster", "", 0, kDiskFull},
        // The record replaces the end-of-file mark and what follows it: it
        // needs room from the mark on.
        RoomCase{"MarkTheRecordFitsFromIt", Pattern(800) + "\x1A" + Pattern(99),
                 0, 0},
        RoomCase{"MarkTheRecordOverflowsFromIt",
                 Pattern(900) + "\x1A" + Pattern(99), 0, kDiskFull}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte count is the caller's: several records at once (a catch-up)
// need room for all of them.
TEST(DryRunRoomTest, AnyByteCountIsCheckedAgainstTheFreeClusters) {
  for (const int64_t free : {0, 1}) {
    SCOPED_TRACE(free);
    World world;
    SetUpRoom(world.fake.disk, RoomCase{"", Pattern(500), free, 0});
    const int64_t five = 5 * int64_t(kRecord.size());
    const Outcome one = Attempt([&] {
      CheckLastuserFile(world.runtime, kPath, int64_t(kRecord.size()));
    });
    const Outcome all =
        Attempt([&] { CheckLastuserFile(world.runtime, kPath, five); });
    EXPECT_EQ(Raised(one), "done");
    EXPECT_EQ(Raised(all),
              free == 0 ? "61 at " + FormatCallSite(kSiteCloseAll) : "done");
    EXPECT_NE(
        std::find(world.fake.disk.log.begin(), world.fake.disk.log.end(),
                  "check room " + kPrepared + " 500 " + std::to_string(five)),
        world.fake.disk.log.end());
  }
}

// The disk's answer that the bytes do not fit is raised as the transfer's
// write meets it: "Disk full" at the close at the end of the run, with the
// file closed again.
TEST(DryRunRoomTest, TheDisksAnswerIsRaisedAsTheTransfersWrite) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists);
    World world;
    if (exists) world.fake.disk.AddFile(kPrepared, kRecord);
    world.fake.disk.always[testing::FakeDisk::kCheckRoom] =
        DosCode(kDosInsufficientDiskSpace, kDosInsufficientDiskSpace);
    EXPECT_TRUE(testing::RaisesFailure(kDiskFull, kSiteCloseAll, [&] {
      CheckLastuserFile(world.runtime, kPath, int64_t(kRecord.size()));
    }));
    EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
    // The file's size, the bytes past it, and whether it is new.
    const std::string record = std::to_string(kRecord.size());
    EXPECT_EQ(world.fake.disk.log.back(),
              "check room " + kPrepared + " " +
                  (exists ? record + " " + record : "0 " + record + " new"));
  }
}

// The opens in a disk's log: "open <path> <access> <sharing>".
std::vector<std::string> Opens(const testing::FakeDisk& disk) {
  std::vector<std::string> opens;
  for (const std::string& entry : disk.log) {
    if (entry.rfind("open ", 0) == 0) opens.push_back(entry);
  }
  return opens;
}

// Read-only, deny-write: the brief look at the size and the last bytes.
const std::string kLookOpen = "open " + kPrepared + " 0 2";
// Read-only, deny-none: the reading, which keeps no writer waiting.
const std::string kReadOpen = "open " + kPrepared + " 0 4";

TEST(DryRunCheckTest, AsksWhetherTheAppendCouldWriteAndOpensOnlyToRead) {
  World world;
  world.fake.disk.AddFile(kPrepared, kRecord + kRecord + "\x1A");
  AppendCheck check =
      CheckLastuserFile(world.runtime, kPath, int64_t(kRecord.size()));
  EXPECT_EQ(world.fake.disk.log.front(), "check write " + kPrepared);
  EXPECT_EQ(Opens(world.fake.disk),
            (std::vector<std::string>{kLookOpen, kReadOpen}));
  EXPECT_TRUE(check.exists);
  EXPECT_EQ(check.position, int64_t(2 * kRecord.size()));
  EXPECT_EQ(check.walk.records, 2);
  EXPECT_EQ(check.walk.whole_end, check.position);
  EXPECT_FALSE(check.walk.not_records);
}

TEST(DryRunCheckTest, AMissingFilesDirectoryIsCheckedNotWritten) {
  World world;
  AppendCheck check =
      CheckLastuserFile(world.runtime, kPath, int64_t(kRecord.size()));
  EXPECT_FALSE(check.exists);
  EXPECT_EQ(world.fake.disk.log,
            (std::vector<std::string>{
                "check write " + kPrepared, kLookOpen, "check new " + kPrepared,
                "check room " + kPrepared + " 0 " +
                    std::to_string(kRecord.size()) + " new"}));
}

TEST(DryRunCheckTest, NeedsSharingModesAsTheAppendDoes) {
  World world;
  world.runtime.version = DosVersion{2, 11};
  EXPECT_EQ(testing::RaisedNumber(kSiteOpenLastuser,
                                  [&] {
                                    CheckLastuserFile(world.runtime, kPath,
                                                      int64_t(kRecord.size()));
                                  }),
            kAdvancedFeature);
  EXPECT_TRUE(world.fake.disk.log.empty());
}

// The lines of a listing, and when the file was let go.
class Sink final : public RecordSink {
 public:
  explicit Sink(testing::FakeDisk& disk) : disk_(disk) {}
  void Record(int64_t number, const char*, size_t length) override {
    // Keeps the number and length of a record, not its bytes: "1:202" is record 1 with 202 bytes.
    got.push_back(std::to_string(number) + ":" + std::to_string(length));
  }
  void Flush() override {
    // Nothing of the file is held while the lines go out.
    EXPECT_EQ(disk_.OpenHandles(), 0);
    ++flushes;
  }
  std::vector<std::string> got;
  int flushes = 0;

 private:
  testing::FakeDisk& disk_;
};

TEST(ListLastuserFileTest, ReadsOnlyUpToTheAppendPosition) {
  World world;
  // The mark in the last 128 bytes ends the data, as for the append.
  world.fake.disk.AddFile(kPrepared, kRecord + kRecord +
                                         "\x1A"
                                         "junk");
  Sink sink(world.fake.disk);
  RecordWalk walk = ListLastuserFile(world.runtime, kPath, sink);
  EXPECT_EQ(sink.got, (std::vector<std::string>{"1:202", "2:202"}));
  // Of the 409 bytes, the walk ends at 404. Had it gone on, the mark and "junk" would have shown
  // up as a further record or set not_records.
  EXPECT_EQ(walk.end, int64_t(2 * kRecord.size()));
  EXPECT_FALSE(walk.not_records);
  EXPECT_EQ(world.fake.disk.log.front(), "open " + kPrepared + " 0 2");
  for (const std::string& entry : world.fake.disk.log) {
    EXPECT_FALSE(Changes(entry)) << entry;
  }
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
  EXPECT_GE(sink.flushes, 1);
  // The file in hand stays noted for a line about the file.
  EXPECT_EQ(world.runtime.in_hand.Path(), kPrepared);
}

TEST(ListLastuserFileTest, ReadsOneFileOpenedOnceAfterABriefLook) {
  World world;
  world.fake.disk.block_size = kRecordLookahead;
  Text file;
  for (int i = 0; i < 5; ++i) file += kRecord;
  world.fake.disk.AddFile(kPrepared, file);
  Sink sink(world.fake.disk);
  RecordWalk walk = ListLastuserFile(world.runtime, kPath, sink);
  EXPECT_EQ(walk.records, 5);
  EXPECT_EQ(sink.got.size(), 5u);
  EXPECT_EQ(sink.flushes, 1);
  // The look is closed before the reading starts, right after the open
  // that reads: the deny-write open is held for the size and the last
  // bytes only.
  const auto read_open = std::find(world.fake.disk.log.begin(),
                                   world.fake.disk.log.end(), kReadOpen);
  ASSERT_NE(read_open, world.fake.disk.log.end());
  ASSERT_NE(read_open + 1, world.fake.disk.log.end());
  EXPECT_EQ(*(read_open + 1), "close");
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

TEST(ListLastuserFileTest, AWriterHoldingItPastTheWaitIsReportedUnread) {
  // Still held when the look's wait is over: 70, and nothing read.
  World world;
  world.fake.disk.AddFile(kPrepared, kRecord);
  world.fake.disk.next[testing::FakeDisk::kOpen].push_back(
      DosCode(kDosAccessDenied, kDosSharingViolation));
  Sink sink(world.fake.disk);
  EXPECT_EQ(testing::RaisedNumber(
                kSiteOpenLastuser,
                [&] { ListLastuserFile(world.runtime, kPath, sink); }),
            kPermissionDenied);
  EXPECT_EQ(Opens(world.fake.disk), (std::vector<std::string>{kLookOpen}));
}

struct ListFailure {
  const char* name;
  std::function<void(testing::FakeDisk&)> set_up;
  // The error number that the listing must raise.
  int number;
};

TEST(ListLastuserFileTest, FailuresOfTheOpenAndTheReads) {
  // A missing file is an error here, whereas CheckLastuserFile returns normally for it with exists
  // false.
  const ListFailure cases[] = {
      {"Missing", [](auto&) {}, kFileNotFound},
      {"MissingDirectory", [](auto& d) { d.directories.erase("C:\\BBS"); },
       kPathNotFound},
      {"HeldByAnother",
       [](auto& d) {
         d.AddFile(kPrepared, kRecord);
         d.held_by_other.insert(kPrepared);
       },
       kPermissionDenied},
      {"ADirectory", [](auto& d) { d.AddDirectory(kPrepared); },
       kPathFileAccess},
      {"ReadRefused",
       [](auto& d) {
         d.AddFile(kPrepared, kRecord);
         d.always[testing::FakeDisk::kRead] = DosCode(kDosAccessDenied);
       },
       kPathFileAccess},
  };
  for (const ListFailure& c : cases) {
    // A new world for each case, so that neither a forced failure nor the file in hand carries
    // over to the next.
    World world;
    c.set_up(world.fake.disk);
    Sink sink(world.fake.disk);
    EXPECT_EQ(testing::RaisedNumber(
                  kSiteOpenLastuser,
                  [&] { ListLastuserFile(world.runtime, kPath, sink); }),
              c.number)
        << c.name;
    // The file in hand names the file for the line on standard error.
    EXPECT_EQ(world.runtime.in_hand.Path(), kPrepared) << c.name;
    for (const std::string& entry : world.fake.disk.log) {
      EXPECT_FALSE(Changes(entry)) << c.name << ": " << entry;
    }
  }
}

}  // namespace
}  // namespace trovane
