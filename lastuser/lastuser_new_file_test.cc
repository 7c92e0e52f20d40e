// A Lastuser file that the run made, because there was none, is gone again
// when the run fails before its record is in: at every step that can fail
// after the file was made, through the fatal stop as the program ends. A
// file that was there before stays, and so does one another program has
// taken meanwhile; a failing removal changes nothing in the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_file_test_world.h"
#include "lastuser/lastuser_record.h"
#include "runtime/diagnosis.h"

namespace trovane {
namespace {

using testing::Critical;
using testing::DosCode;
using testing::FakeDisk;
using testing::kCreate;
using testing::kDelete;
using testing::kPrepared;
using testing::SampleFields;
using testing::World;

const DosError kOk{};
const DosError kDenied = DosCode(kDosAccessDenied);
const DosError kSharing = DosCode(kDosAccessDenied, kDosSharingViolation);

// The Lastuser part of a transfer run as the program runs it: open, record,
// close at the end, and the fatal stop after a failure. Standard input and
// output are redirected, so the reports land in the fake's output and
// nothing waits. The exit code.
int TransferTail(World& world) {
  world.fake.system.stdin_console = false;
  world.fake.system.stdout_console = false;
  world.console.SettleFlags();
  Outcome outcome = Attempt([&] {
    OpenLastuserFile(world.runtime, testing::kPath);
    WriteLastuserRecord(world.runtime, SampleFields());
    CloseAll(world.runtime, kSiteCloseAll);
  });
  if (outcome.done()) return 0;
  EXPECT_TRUE(outcome.failed());
  return FatalStop(world.runtime, outcome.number, outcome.site);
}

// The messages of the failure reports in the output, in order.
std::vector<std::string> Reports(const Text& out) {
  std::vector<std::string> messages;
  const std::string marker = " in module TROVANE  at address ";
  size_t at = 0;
  while ((at = out.find(marker, at)) != Text::npos) {
    size_t start = out.rfind("\r\n", at);
    start = start == Text::npos ? 0 : start + 2;
    messages.push_back(out.substr(start, at - start));
    at += marker.size();
  }
  return messages;
}

struct MadeCase {
  const char* name;
  std::function<void(FakeDisk&)> setup;
  int exit_code;
  std::vector<std::string> reports;
  // What the file holds at the end; nullopt: there is none.
  std::optional<Text> after;
};

void PrintTo(const MadeCase& c, std::ostream* os) {
  *os << c.name;
}

const Text kRecord = LastuserRecord(SampleFields(), 2026);

std::vector<MadeCase> MadeCases() {
  const std::nullopt_t gone = std::nullopt;
  return {
      // Made, then lost before the open file had it.
      {"CreationHandleCloseRefused",
       [](FakeDisk& d) { d.next[FakeDisk::kClose] = {kDenied}; },
       75,
       {"Path/File access error"},
       gone},
      {"ReopenRefusedButWritable",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, kDenied};
       },
       75,
       {"Path/File access error"},
       gone},
      {"ReopenTooManyFiles",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, DosCode(kDosTooManyOpenFiles)};
       },
       67,
       {"Too many files"},
       gone},
      {"ReopenDiskNotReady",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, Critical(0x02)};
       },
       71,
       {"Disk not ready"},
       gone},
      {"ReopenNotFound",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, DosCode(kDosFileNotFound)};
       },
       53,
       {"File not found"},
       gone},
      // Made, taken up as the open file, and the append position not yet known.
      {"SizeSeekRefused",
       [](FakeDisk& d) { d.next[FakeDisk::kSeek] = {DosCode(0x01)}; },
       63,
       {"Bad record number"},
       gone},
      {"AppendSeekRefused",
       [](FakeDisk& d) {
         d.next[FakeDisk::kSeek] = {kOk, DosCode(0x19)};
       },
       63,
       {"Bad record number"},
       gone},
      // The record's write at the close.
      {"WriteRefused",
       [](FakeDisk& d) { d.next[FakeDisk::kWrite] = {kDenied}; },
       75,
       {"Path/File access error"},
       gone},
      {"WriteLockViolation",
       [](FakeDisk& d) {
         d.next[FakeDisk::kWrite] = {
             DosCode(kDosAccessDenied, kDosLockViolation)};
       },
       70,
       {"Permission denied"},
       gone},
      // A write fault leaves the file open for the fatal stop's close step.
      {"WriteFault",
       [](FakeDisk& d) { d.next[FakeDisk::kWrite] = {Critical(0x0A)}; },
       25,
       {"Device fault"},
       gone},
      {"WriteDiskNotReady",
       [](FakeDisk& d) { d.next[FakeDisk::kWrite] = {Critical(0x02)}; },
       71,
       {"Disk not ready"},
       gone},
      {"DiskFullNoRoom",
       [](FakeDisk& d) { d.write_room = 0; },
       61,
       {"Disk full"},
       gone},
      // Nothing was taken, so the file is empty even though it cannot be
      // cut back (Wine on a full tmpfs refuses even a cut to 0 bytes).
      {"DiskFullNoRoomAndTheCutRefused",
       [](FakeDisk& d) {
         d.write_room = 0;
         d.always[FakeDisk::kTruncate] = Critical(0x0A);
       },
       61,
       {"Disk full"},
       gone},
      {"DiskFullHalfARecord",
       [](FakeDisk& d) { d.write_room = 100; },
       61,
       {"Disk full"},
       gone},
      {"CommitRefused",
       [](FakeDisk& d) { d.next[FakeDisk::kCommit] = {kDenied}; },
       75,
       {"Path/File access error"},
       gone},
      // The close step tries the commit once more and fails again.
      {"CommitFaultPersists",
       [](FakeDisk& d) { d.always[FakeDisk::kCommit] = Critical(0x0A); },
       25,
       {"Device fault", "Device fault"},
       gone},
      // Kept: the record is in (written and committed; only the close
      // failed).
      {"CloseRefusedAfterTheRecord",
       [](FakeDisk& d) {
         d.next[FakeDisk::kClose] = {kOk, kDenied};
       },
       75,
       {"Path/File access error"},
       kRecord},
      // Kept: the file could not be cut back, so it is not known to be
      // empty.
      {"RollbackFails",
       [](FakeDisk& d) {
         d.write_room = 100;
         d.next[FakeDisk::kTruncate] = {kDenied};
       },
       61,
       {"Disk full"},
       kRecord.substr(0, 100)},
      // Kept: another program opened the file this run made before this
      // run could open it again; it is that program's now, and what it
      // writes there must stay.
      {"TakenByAnotherProgram",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, kSharing, kSharing};
       },
       70,
       {"Permission denied"},
       Text()},
      // The test whether writing alone is allowed finds the file gone after
      // another holder refused it (that program deleted it while it held
      // it): still that program's, and its refusal is what is reported.
      {"TakenByAnotherProgramThenNotFound",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, kSharing, DosCode(kDosFileNotFound)};
       },
       70,
       {"Permission denied"},
       Text()},
      // ... or refused for a reason of its own: the access rule names that.
      {"TakenByAnotherProgramThenDenied",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, kSharing, DosCode(kDosAccessDenied)};
       },
       75,
       {"Path/File access error"},
       Text()},
      {"TakenByAnotherProgramThatLetGo",
       [](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {kOk, kSharing};
       },
       70,
       {"Permission denied"},
       Text()},
      // Kept: another run found the new file before this one opened it
      // again and put its record in; this run's write then failed and
      // was taken back to that record.
      {"AnotherRunsRecordArrived",
       [](FakeDisk& d) {
         d.write_room = 0;
         d.after_create = [](FakeDisk& disk, const Text& path) {
           disk.files[path] = kRecord;
         };
       },
       61,
       {"Disk full"},
       kRecord},
      {"AnotherRunsRecordArrivedThenAWriteFault",
       [](FakeDisk& d) {
         d.next[FakeDisk::kWrite] = {Critical(0x0A)};
         d.after_create = [](FakeDisk& disk, const Text& path) {
           disk.files[path] = kRecord;
         };
       },
       25,
       {"Device fault"},
       kRecord},
      // Kept: the name leads to another, empty file by the time of the
      // removal (the one made was removed and made again by another run).
      {"AnotherFileUnderTheName",
       [](FakeDisk& d) {
         d.write_room = 0;
         d.after_create = [](FakeDisk& disk, const Text& path) {
           disk.ids[path] = disk.next_id++;
         };
       },
       61,
       {"Disk full"},
       Text()},
      // Kept: the removal itself fails; the report is the same.
      {"RemovalRefused",
       [](FakeDisk& d) {
         d.write_room = 0;
         d.next[FakeDisk::kDelete] = {kDenied};
       },
       61,
       {"Disk full"},
       Text()},
      {"RemovalFailsOnTheDevice",
       [](FakeDisk& d) {
         d.write_room = 0;
         d.next[FakeDisk::kDelete] = {Critical(0x0C)};
       },
       61,
       {"Disk full"},
       Text()},
      {"RemovalFailsAfterAPersistingFault",
       [](FakeDisk& d) {
         d.always[FakeDisk::kCommit] = Critical(0x0A);
         d.always[FakeDisk::kDelete] = Critical(0x0A);
       },
       25,
       {"Device fault", "Device fault"},
       Text()},
  };
}

class MadeByTheRun : public ::testing::TestWithParam<MadeCase> {};

TEST_P(MadeByTheRun, IsGoneAfterAFailureUnlessItHoldsSomething) {
  const MadeCase& c = GetParam();
  World world;
  c.setup(world.fake.disk);

  EXPECT_EQ(TransferTail(world), c.exit_code);

  EXPECT_EQ(Reports(world.fake.system.stdout_bytes), c.reports);
  const auto file = world.fake.disk.files.find(kPrepared);
  if (c.after) {
    ASSERT_NE(file, world.fake.disk.files.end()) << "the file is gone";
    EXPECT_EQ(file->second, *c.after);
  } else {
    EXPECT_EQ(file, world.fake.disk.files.end())
        << "the file stays, holding " << file->second.size() << " bytes";
  }
  // The run made the file; nothing of it is held any more.
  const std::vector<std::string>& log = world.fake.disk.log;
  EXPECT_EQ(std::count(log.begin(), log.end(), kCreate), 1);
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
  EXPECT_FALSE(world.files.AnyOpen());
  // Removed once at most, and only once it was closed (the fake refuses to
  // delete an open file, as DOS's file sharing does).
  EXPECT_LE(std::count(log.begin(), log.end(), kDelete), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, MadeByTheRun, ::testing::ValuesIn(MadeCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A file another program holds is never asked to go: the removal is not
// even tried once another holder refused the file to this run.
TEST(MadeByTheRun, ATakenFileIsNotAskedToGo) {
  for (int refusals : {1, 2}) {
    World world;
    world.fake.disk.next[FakeDisk::kOpen] = {kOk};
    for (int i = 0; i < refusals; ++i) {
      world.fake.disk.next[FakeDisk::kOpen].push_back(kSharing);
    }
    EXPECT_EQ(TransferTail(world), kPermissionDenied);
    const std::vector<std::string>& log = world.fake.disk.log;
    EXPECT_EQ(std::count(log.begin(), log.end(), kDelete), 0) << refusals;
  }
}

struct KeptCase {
  const char* name;
  std::function<void(FakeDisk&)> setup;
  int exit_code;
  Text after;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
  *os << c.name;
}

class ThereBefore : public ::testing::TestWithParam<KeptCase> {};

// A file the run did not make is rolled back, never removed, whatever
// fails.
TEST_P(ThereBefore, IsRolledBackNotRemoved) {
  const KeptCase& c = GetParam();
  World world;
  c.setup(world.fake.disk);
  EXPECT_EQ(TransferTail(world), c.exit_code);
  const auto file = world.fake.disk.files.find(kPrepared);
  ASSERT_NE(file, world.fake.disk.files.end());
  EXPECT_EQ(file->second, c.after);
  const std::vector<std::string>& log = world.fake.disk.log;
  EXPECT_EQ(std::count(log.begin(), log.end(), kDelete), 0);
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ThereBefore,
    ::testing::Values(KeptCase{"EmptyFileDiskFull",
                               [](FakeDisk& d) {
                                 d.AddFile(kPrepared, "");
                                 d.write_room = 0;
                               },
                               61, ""},
                      KeptCase{"EmptyFileSeekRefused",
                               [](FakeDisk& d) {
                                 d.AddFile(kPrepared, "");
                                 d.next[FakeDisk::kSeek] = {DosCode(0x01)};
                               },
                               63, ""},
                      KeptCase{"EmptyFileWriteFault",
                               [](FakeDisk& d) {
                                 d.AddFile(kPrepared, "");
                                 d.next[FakeDisk::kWrite] = {Critical(0x0A)};
                               },
                               25, ""},
                      KeptCase{"RecordsDiskFull",
                               [](FakeDisk& d) {
                                 d.AddFile(kPrepared, "old records");
                                 d.write_room = 50;
                               },
                               61, "old records"},
                      // Another program made it between this run's first open
                      // and its creation: not this run's to remove.
                      KeptCase{"MadeByAnotherProgramMeanwhile",
                               [](FakeDisk& d) {
                                 d.AddFile(kPrepared, "");
                                 d.next[FakeDisk::kOpen] = {
                                     DosCode(kDosFileNotFound)};
                                 d.write_room = 0;
                               },
                               61, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failures after the record is in, and a put-back that fails ----

struct AfterRecordCase {
  const char* name;
  std::function<void(FakeDisk&)> setup;
  bool there_before;
  int exit_code;
  // What the line on standard error must say, and must not.
  const char* says;
  const char* never;
};

void PrintTo(const AfterRecordCase& c, std::ostream* os) {
  *os << c.name;
}

class AfterTheRecord : public ::testing::TestWithParam<AfterRecordCase> {};

// A script reads standard error: it must learn that a failed run's record
// is in the file (so that it does not run the transfer again), and that a
// file could not be put back.
TEST_P(AfterTheRecord, StandardErrorSaysWhatTheFileHolds) {
  const AfterRecordCase& c = GetParam();
  World world;
  world.fake.system.stderr_screen = false;
  if (c.there_before) world.fake.disk.AddFile(kPrepared, "old");
  c.setup(world.fake.disk);
  EXPECT_EQ(TransferTail(world), c.exit_code);
  const Text& err = world.fake.system.stderr_bytes;
  EXPECT_NE(err.find(c.says), Text::npos) << err;
  if (c.never[0] != '\0') {
    EXPECT_EQ(err.find(c.never), Text::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterTheRecord,
    ::testing::Values(
        AfterRecordCase{"CloseFaultAfterTheRecord",
                        [](FakeDisk& d) {
                          d.next[FakeDisk::kClose] = {kOk, Critical(0x0A)};
                        },
                        false, 25, "Device fault; the record was written",
                        "put back"},
        AfterRecordCase{
            "CloseRefusedAfterTheRecordInAnOldFile",
            [](FakeDisk& d) { d.next[FakeDisk::kClose] = {kDenied}; }, true, 75,
            "; the record was written", "put back"},
        // The record was not written: nothing of the kind is said.
        AfterRecordCase{
            "CommitFault",
            [](FakeDisk& d) { d.next[FakeDisk::kCommit] = {Critical(0x0A)}; },
            true, 25, "Device fault", "record was written"},
        AfterRecordCase{"DiskFullAndTheCutRefused",
                        [](FakeDisk& d) {
                          d.write_room = 100;
                          d.always[FakeDisk::kTruncate] = Critical(0x0A);
                        },
                        true, 61, "could not be put back as it was (3 bytes)",
                        "record was written"},
        // Nothing of the run went in: the file is as it was, cut or not.
        AfterRecordCase{"DiskFullNothingTakenAndTheCutRefused",
                        [](FakeDisk& d) {
                          d.write_room = 0;
                          d.always[FakeDisk::kTruncate] = Critical(0x0A);
                        },
                        true, 61, "Disk full", "put back"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane
