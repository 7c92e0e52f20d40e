// The real program against real file-system faults: a disk that fills up
// while the record is written, a directory without a free inode, a
// write-protected Mcmail directory, and a log on a read-only disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mounts.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

// Bytes that show where each came from.
std::string Pattern(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += char('A' + i % 26);
  return text;
}

// The report a run ends with, and nothing else reported; standard error
// names the Lastuser file at `lastuser` (a host path).
// `diagnostic`: the message on standard error, where the host's own
// reason follows the report's message; empty for the message alone.
void ExpectFailure(const RunResult& run, int code, const std::string& message,
                   const std::string& lastuser,
                   const std::string& diagnostic = "") {
  EXPECT_EQ(run.exit_code, code) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{message})
      << run.Describe();
  EXPECT_EQ(run.err, FailureLineFor(lastuser, kFromMcmail,
                                    diagnostic.empty() ? message : diagnostic));
}

// ---- a disk that fills up during the write ----

struct FullCase {
  const char* name;
  size_t room;  // bytes the disk still takes at the append position
  bool mark;    // the file ends in a 1Ah that the record would replace
};

class FullDisk : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullDisk, LeavesTheLastuserFileAsItWasAndReportsDiskFull) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  const FullCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  Tmpfs disk(dirs.mcmail(), 64 * 1024);
  ASSERT_TRUE(disk.ok()) << disk.error();
  // The file fills its last page but for `room` bytes: the record's write
  // gets that far and no further once the disk is full.
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t append = page - c.room;
  const std::string old = Pattern(append) + (c.mark ? "\x1A" : "");
  WriteFile(dirs.lastuser(), old);
  ASSERT_TRUE(disk.FillBlocks());
  const FileStamp log = StampOf(dirs.log());

  RunResult run = RunTrovane(dirs.Options());

  ExpectFailure(run, 61, "Disk full", dirs.lastuser());
  EXPECT_EQ(ReadFile(dirs.lastuser()), old);
  EXPECT_EQ(StampOf(dirs.log()), log);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, FullDisk,
    ::testing::Values(FullCase{"NoRoom", 0, false},
                      FullCase{"OneByte", 1, false},
                      FullCase{"TheLeadAndZeros", 14, false},
                      FullCase{"HalfARecord", 100, false},
                      FullCase{"AllButTheYear", 196, false},
                      FullCase{"OneByteShort", 201, false},
                      FullCase{"MarkNoRoomBehind", 1, true},
                      FullCase{"MarkHalfARecord", 100, true},
                      FullCase{"MarkOneByteShort", 201, true}),
    [](const auto& info) { return std::string(info.param.name); });

// No Lastuser file before the run: the run makes it, cannot write its
// record, and removes the file again, so the directory is left as it was.
TEST(FullDisk, ANewFileIsRemovedAgain) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  Tmpfs disk(dirs.mcmail(), 64 * 1024);
  ASSERT_TRUE(disk.ok()) << disk.error();
  ASSERT_TRUE(disk.FillBlocks());
  std::vector<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(dirs.mcmail())) {
    before.push_back(entry.path().filename());
  }

  RunResult run = RunTrovane(dirs.Options());

  ExpectFailure(run, 61, "Disk full", dirs.lastuser());
  EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(dirs.mcmail())) {
    after.push_back(entry.path().filename());
  }
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

// An empty Lastuser file that was there before is the BBS's: it stays.
TEST(FullDisk, AnEmptyFileThatWasThereStays) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  Tmpfs disk(dirs.mcmail(), 64 * 1024);
  ASSERT_TRUE(disk.ok()) << disk.error();
  WriteFile(dirs.lastuser(), "");
  ASSERT_TRUE(disk.FillBlocks());

  RunResult run = RunTrovane(dirs.Options());

  ExpectFailure(run, 61, "Disk full", dirs.lastuser());
  EXPECT_TRUE(std::filesystem::exists(dirs.lastuser()));
  EXPECT_EQ(ReadFile(dirs.lastuser()), "");
}

TEST(FullDisk, NoFreeInodeIsTooManyFiles) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  Tmpfs disk(dirs.mcmail(), 64 * 1024, 16);
  ASSERT_TRUE(disk.ok()) << disk.error();
  ASSERT_TRUE(disk.FillInodes());

  RunResult run = RunTrovane(dirs.Options());

  // Standard error says it is the disk, not the open files.
  ExpectFailure(run, 67, "Too many files", dirs.lastuser(),
                "Too many files (No space left on device)");
  EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
}

// ---- the dry run on a full disk ----

// The dry run asks the disk whether the record would fit, and fails as the
// transfer does: the same number, the same report and the same line on
// standard error; where the record fits in the unused end of the file's
// last page both succeed. Each case runs the dry run, then the transfer,
// on the same full disk.
struct DryFullCase {
  const char* name;
  std::optional<size_t> room;  // room in the file's last page; none: no file
  bool mark;                   // the file ends in a 1Ah the record replaces
  bool inodes;                 // no free inode either
  int code;
  const char* report;
  const char* diagnostic;  // on standard error; empty for the report's alone
};

void PrintTo(const DryFullCase& c, std::ostream* os) {
  *os << c.name;
}

class DryRunOnAFullDisk : public ::testing::TestWithParam<DryFullCase> {};

TEST_P(DryRunOnAFullDisk, FailsAsTheTransferDoes) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  const DryFullCase& c = GetParam();
  // The rooms below are counted from the record's length.
  ASSERT_EQ(RecordFor(kSampleLine).size(), 202u);
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  Tmpfs disk(dirs.mcmail(), 64 * 1024, c.inodes ? 16 : 0);
  ASSERT_TRUE(disk.ok()) << disk.error();
  std::string old;
  if (c.room) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    old = Pattern(page - *c.room) + (c.mark ? "\x1A" : "");
    WriteFile(dirs.lastuser(), old);
  }
  ASSERT_TRUE(c.inodes ? disk.FillInodes() : disk.FillBlocks());

  RunOptions dry_options = dirs.Options();
  dry_options.args = {"--dry-run", "01"};
  const RunResult dry = RunTrovane(dry_options);
  if (c.code == 0) {
    EXPECT_EQ(dry.exit_code, 0) << dry.Describe();
    EXPECT_EQ(dry.err, "");
  } else {
    ExpectFailure(dry, c.code, c.report, dirs.lastuser(), c.diagnostic);
  }
  // The dry run changed nothing.
  if (c.room) {
    EXPECT_EQ(ReadFile(dirs.lastuser()), old);
  } else {
    EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
  }

  const RunResult transfer = RunTrovane(dirs.Options());
  EXPECT_EQ(transfer.exit_code, dry.exit_code) << transfer.Describe();
  EXPECT_EQ(Reports(transfer.out), Reports(dry.out)) << transfer.Describe();
  EXPECT_EQ(transfer.err, dry.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DryRunOnAFullDisk,
    ::testing::Values(
        DryFullCase{"NoRoom", 0, false, false, 61, "Disk full", ""},
        DryFullCase{"HalfARecord", 100, false, false, 61, "Disk full", ""},
        DryFullCase{"OneByteShort", 201, false, false, 61, "Disk full", ""},
        DryFullCase{"RoomForTheRecord", 202, false, false, 0, "", ""},
        DryFullCase{"MarkOneByteShort", 201, true, false, 61, "Disk full", ""},
        DryFullCase{"MarkRoomForTheRecord", 202, true, false, 0, "", ""},
        DryFullCase{"NewFile", std::nullopt, false, false, 61, "Disk full", ""},
        DryFullCase{"NewFileNoInode", std::nullopt, false, true, 67,
                    "Too many files",
                    "Too many files (No space left on device)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- write-protected disks ----

// The Mcmail directory seen through a read-only bind mount.
class WriteProtected : public ::testing::Test {
 protected:
  void Protect() {
    std::filesystem::create_directories(dirs_.root() + "/protected");
    bind_.emplace(dirs_.mcmail(), dirs_.root() + "/protected");
    ASSERT_TRUE(bind_->ok()) << bind_->error();
  }
  RunOptions Options() const {
    RunOptions options = dirs_.Options();
    options.env[1] = "MCMAIL=" + DosPath(dirs_.root() + "/protected");
    // A write-protected disk has the system's disk buffers flushed before
    // the report, which waits for whatever else the machine has to write.
    options.timeout = std::chrono::seconds(60);
    return options;
  }

  TransferDirs dirs_;
  std::optional<ReadOnlyBind> bind_;
};

TEST_F(WriteProtected, AnExistingLastuserFileIsPermissionDenied) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  dirs_.WriteLog(SampleLog());
  const std::string old = RecordFor(kSampleLine);
  WriteFile(dirs_.lastuser(), old);
  Protect();
  const FileStamp before = StampOf(dirs_.lastuser());

  RunResult run = RunTrovane(Options());

  // Standard error adds the system's own reason, which the report has no
  // words for.
  ExpectFailure(run, 70, "Permission denied",
                dirs_.root() + "/protected/MCMAIL1.INH",
                "Permission denied (Read-only file system)");
  EXPECT_EQ(StampOf(dirs_.lastuser()), before);
}

TEST_F(WriteProtected, AMissingLastuserFileIsPermissionDenied) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  dirs_.WriteLog(SampleLog());
  Protect();

  RunResult run = RunTrovane(Options());

  ExpectFailure(run, 70, "Permission denied",
                dirs_.root() + "/protected/MCMAIL1.INH",
                "Permission denied (Read-only file system)");
  EXPECT_FALSE(std::filesystem::exists(dirs_.lastuser()));
}

TEST(WriteProtectedLog, IsReadAsUsual) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string shown = dirs.root() + "/protected";
  std::filesystem::create_directories(shown);
  ReadOnlyBind bind(dirs.bgfax(), shown);
  ASSERT_TRUE(bind.ok()) << bind.error();
  const FileStamp log = StampOf(shown + "/FAXIN.LOG");
  RunOptions options = dirs.Options();
  options.env[0] = "BGFAX=" + DosPath(shown);

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(dirs.lastuser()), RecordFor(kSampleLine));
  EXPECT_EQ(StampOf(shown + "/FAXIN.LOG"), log);
}

}  // namespace
}  // namespace trovane::e2e
