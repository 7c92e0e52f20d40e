/*
 * Runs the opening of the Lastuser file against a fake disk and checks how it ends. A table row
 * prepares the disk, one open runs, and four results are compared: the number raised, the disk
 * calls logged, whether the file is open on its channel, and how many handles remain. Faults are
 * queued per operation in the fake disk's next lists, so they must be set before the open and in
 * the order the calls come. Further tests cover the buffer flush, the later close step, a file
 * made by another process and the DOS version check that precedes all else.
 */
#include "lastuser/lastuser_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file_test_world.h"

namespace trovane {
namespace {

using testing::Critical;
using testing::DosCode;
using testing::FakeDisk;
using testing::kCreate;
using testing::kDelete;
using testing::kOpenReadWrite;
using testing::kOpenWriteOnly;
using testing::kPrepared;
using testing::WithMarks;
using testing::World;

// ---- every branch of the opening ----

struct OpenCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters GoogleTest accepts there.
  const char* name;
  std::function<void(FakeDisk&)> setup;
  // 0 stands for a return without a failure, as in World::Open.
  int number;
  // The whole log in order, so an extra call fails the row as surely as a missing one. Seeks and
  // reads leave no line in it.
  std::vector<std::string> log;
  bool channel_open;
  // Counted apart from channel_open, so that a handle leaked on a failing path shows up. In this
  // table it is 1 exactly where channel_open is true.
  int handles_after;
};

std::vector<OpenCase> OpenCases() {
  // The returned setup keeps its own copy of the contents, because it runs in the test body, when
  // the argument given here is long gone.
  auto file = [](const Text& contents) {
    return [contents](FakeDisk& d) { d.AddFile(kPrepared, contents); };
  };
  // A queued entry without an error lets that call run normally, so {ok, X} spares the first open
  // and makes the second fail with X. The setups capture it by value because they run after this
  // function has returned.
  const DosError ok{};
  return {
      {"ExistingFile", file("abc"), 0, {kOpenReadWrite}, true, 1},
      {"DirectoryMissing",
       [](FakeDisk& d) { d.directories.erase("C:\\BBS"); },
       kPathNotFound,
       {kOpenReadWrite},
       false,
       0},
      {"MissingFileIsCreatedThenOpenedAgain",
       [](FakeDisk&) {},
       0,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite},
       true,
       1},
      {"MadeByAnotherProcessMeanwhile",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "theirs");
         // The file is there, but the first open is told otherwise. The creation then finds the
         // name taken and yields no handle, so no close stands between it and the second open.
         d.next[FakeDisk::kOpen] = {DosCode(kDosFileNotFound)};
       },
       0,
       {kOpenReadWrite, kCreate, kOpenReadWrite},
       true,
       1},
      {"SecondOpenRefusedButWritable",
       [=](FakeDisk& d) {
         // The first open finds no file and the creation works; only the reopening is refused. The
         // write-only try has no queued error and succeeds, so its handle is closed and the new
         // file is deleted.
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kOpenWriteOnly,
        "close", kDelete},
       false,
       0},
      {"SecondOpenSharingViolation",
       [=](FakeDisk& d) {
         // A sharing violation on both tries means another process has the file, so it is not
         // deleted although this run made it.
         d.next[FakeDisk::kOpen] = {
             ok, DosCode(kDosAccessDenied, kDosSharingViolation),
             DosCode(kDosAccessDenied, kDosSharingViolation)};
       },
       kPermissionDenied,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kOpenWriteOnly},
       false,
       0},
      {"SecondOpenNotFound",
       [=](FakeDisk& d) {
         // Here and in the next four rows the error is not an access denial, so no write-only try
         // is made: the delete follows the second open directly.
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosFileNotFound)};
       },
       kFileNotFound,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kDelete},
       false,
       0},
      {"SecondOpenPathNotFound",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosPathNotFound)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kDelete},
       false,
       0},
      {"SecondOpenTooManyFiles",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosTooManyOpenFiles)};
       },
       kTooManyFiles,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kDelete},
       false,
       0},
      {"SecondOpenOutOfMemory",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosInsufficientMemory)};
       },
       kOutOfMemory,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kDelete},
       false,
       0},
      {"SecondOpenDiskNotReady",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, Critical(0x02)};
       },
       kDiskNotReady,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kDelete},
       false,
       0},
      {"ReadOnlyFile",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         // No fault is queued: the fake disk refuses both tries because of this mark. The run did
         // not make the file, so no delete follows.
         d.read_only.insert(kPrepared);
       },
       kPathFileAccess,
       {kOpenReadWrite, kOpenWriteOnly},
       false,
       0},
      {"DirectoryOfThatName",
       [](FakeDisk& d) { d.AddDirectory(kPrepared); },
       kPathFileAccess,
       {kOpenReadWrite, kOpenWriteOnly},
       false,
       0},
      {"HeldByAnotherProcess",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         d.held_by_other.insert(kPrepared);
       },
       kPermissionDenied,
       {kOpenReadWrite, kOpenWriteOnly},
       false,
       0},
      {"LockViolation",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         d.always[FakeDisk::kOpen] =
             DosCode(kDosAccessDenied, kDosLockViolation);
       },
       kPermissionDenied,
       {kOpenReadWrite, kOpenWriteOnly},
       false,
       0},
      {"WritableButNotReadable",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         // Only the first open is refused. The write-only try succeeds, yet its handle is just
         // closed again and the access error is raised all the same.
         d.next[FakeDisk::kOpen] = {DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kOpenWriteOnly, "close"},
       false,
       0},
      {"SecondTryNamesTheCause",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         // The later error decides: a sharing violation on both tries gives kPermissionDenied, but
         // here the second try's plain denial gives kPathFileAccess.
         d.next[FakeDisk::kOpen] = {
             DosCode(kDosAccessDenied, kDosSharingViolation),
             DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kOpenWriteOnly},
       false,
       0},
      {"SecondTryWriteProtected",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         d.next[FakeDisk::kOpen] = {DosCode(kDosAccessDenied), Critical(0x00)};
       },
       kPermissionDenied,
       {kOpenReadWrite, kOpenWriteOnly},
       false,
       0},
      {"FirstOpenTooManyFiles",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         // Only an access denial leads to the write-only try, so this error ends the opening after
         // one call.
         d.next[FakeDisk::kOpen] = {DosCode(kDosTooManyOpenFiles)};
       },
       kTooManyFiles,
       {kOpenReadWrite},
       false,
       0},
      {"FirstOpenOutOfMemory",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
         d.next[FakeDisk::kOpen] = {DosCode(kDosInsufficientMemory)};
       },
       kOutOfMemory,
       {kOpenReadWrite},
       false,
       0},
      {"FirstOpenWriteProtected",
       [](FakeDisk& d) { d.next[FakeDisk::kOpen] = {Critical(0x00)}; },
       kPermissionDenied,
       {kOpenReadWrite},
       false,
       0},
      {"FirstOpenDiskNotReady",
       [](FakeDisk& d) { d.next[FakeDisk::kOpen] = {Critical(0x02)}; },
       kDiskNotReady,
       {kOpenReadWrite},
       false,
       0},
      {"FirstOpenDeviceSharingViolation",
       [](FakeDisk& d) {
         DosError error = Critical(0x0C);
         // Critical(0x0C) alone gives kDeviceIoError, as a test further down shows; the extended
         // code on top of it makes that kPermissionDenied.
         error.extended = kDosSharingViolation;
         d.next[FakeDisk::kOpen] = {error};
       },
       kPermissionDenied,
       {kOpenReadWrite},
       false,
       0},
      {"DirectoryFull",
       [](FakeDisk& d) {
         // The extended code makes the difference: the same denial without it gives
         // kPathFileAccess in the next row.
         d.next[FakeDisk::kCreate] = {
             DosCode(kDosAccessDenied, kDosCannotMakeDirEntry)};
       },
       kTooManyFiles,
       {kOpenReadWrite, kCreate},
       false,
       0},
      {"CreationDenied",
       [](FakeDisk& d) {
         d.next[FakeDisk::kCreate] = {DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate},
       false,
       0},
      {"CreationNotFound",
       [](FakeDisk& d) {
         d.next[FakeDisk::kCreate] = {DosCode(kDosFileNotFound)};
       },
       kFileNotFound,
       {kOpenReadWrite, kCreate},
       false,
       0},
      {"CreationPathNotFound",
       [](FakeDisk& d) {
         d.next[FakeDisk::kCreate] = {DosCode(kDosPathNotFound)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate},
       false,
       0},
      {"CreationTooManyFiles",
       [](FakeDisk& d) {
         d.next[FakeDisk::kCreate] = {DosCode(kDosTooManyOpenFiles)};
       },
       kTooManyFiles,
       {kOpenReadWrite, kCreate},
       false,
       0},
      {"CreationOutOfMemory",
       [](FakeDisk& d) {
         d.next[FakeDisk::kCreate] = {DosCode(kDosInsufficientMemory)};
       },
       kOutOfMemory,
       {kOpenReadWrite, kCreate},
       false,
       0},
      {"CreationWriteFault",
       [](FakeDisk& d) { d.next[FakeDisk::kCreate] = {Critical(0x0A)}; },
       kDeviceFault,
       {kOpenReadWrite, kCreate},
       false,
       0},
      {"CreatedHandleCloseRefused",
       [](FakeDisk& d) {
         // This is the close of the handle the creation returned. The second open is not reached,
         // and the new file is deleted.
         d.next[FakeDisk::kClose] = {DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate, "close", kDelete},
       false,
       0},
      // The append search: the file is open on the channel by then.
      {"SizeSeekRefused",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
         // The place in the queue picks the seek that fails: first the size, then the tail, then
         // the append position. After a refused seek the file stays open on the channel.
         d.next[FakeDisk::kSeek] = {DosCode(0x01)};
       },
       kBadRecordNumber,
       {kOpenReadWrite},
       true,
       1},
      {"TailSeekRefused",
       [=](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
         d.next[FakeDisk::kSeek] = {ok, DosCode(0x19)};
       },
       kBadRecordNumber,
       {kOpenReadWrite},
       true,
       1},
      {"AppendSeekRefused",
       [=](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
         d.next[FakeDisk::kSeek] = {ok, ok, DosCode(0x19)};
       },
       kBadRecordNumber,
       {kOpenReadWrite},
       true,
       1},
      {"EmptyFileAppendSeekRefused",
       [=](FakeDisk& d) {
         d.AddFile(kPrepared, "");
         // An empty file has no tail to look through, so its second seek is already the one to the
         // append position.
         d.next[FakeDisk::kSeek] = {ok, DosCode(0x19)};
       },
       kBadRecordNumber,
       {kOpenReadWrite},
       true,
       1},
      {"ReadRefused",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
         // Unlike a refused seek, a refused read closes the file before the number is raised.
         d.next[FakeDisk::kRead] = {DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, "close"},
       false,
       0},
      {"ReadLockViolation",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
         d.next[FakeDisk::kRead] = {
             DosCode(kDosAccessDenied, kDosLockViolation)};
       },
       kPermissionDenied,
       {kOpenReadWrite, "close"},
       false,
       0},
      {"ReadDiskNotReady",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
         d.next[FakeDisk::kRead] = {Critical(0x02)};
       },
       kDiskNotReady,
       {kOpenReadWrite, "close"},
       false,
       0},
      {"ReadDeviceTimeoutKeepsTheFileForTheCloseStep",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
         // The second argument is the only change from the row above: it gives kDeviceTimeout
         // instead of kDiskNotReady, and the file stays open.
         d.next[FakeDisk::kRead] = {Critical(0x02, true)};
       },
       kDeviceTimeout,
       {kOpenReadWrite},
       true,
       1},
  };
}

class OpenLastuserFileBranches : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenLastuserFileBranches, NumberDiskCallsAndOpenFile) {
  const OpenCase& c = GetParam();
  World world;
  // Must come after World's constructor, which adds the C:\BBS directory that one row removes, and
  // before the open, which uses up the queued faults.
  c.setup(world.fake.disk);
  EXPECT_EQ(world.Open(), c.number);
  EXPECT_EQ(world.fake.disk.log, c.log);
  EXPECT_EQ(world.files.lastuser.open, c.channel_open);
  EXPECT_EQ(world.fake.disk.OpenHandles(), c.handles_after);
  // The open takes up the Lastuser file only.
  EXPECT_FALSE(world.files.log.open);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenLastuserFileBranches,
                         ::testing::ValuesIn(OpenCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// Both rounds fail in the first open, but only Critical(0x00) brings a buffer flush; with
// Critical(0x0C) the count stays 0.
TEST(OpenLastuserFile, WriteProtectedDiskFlushesTheBuffersFirst) {
  for (bool protect : {true, false}) {
    World world;
    world.fake.disk.next[FakeDisk::kOpen] = {protect ? Critical(0x00)
                                                     : Critical(0x0C)};
    EXPECT_EQ(world.Open(), protect ? kPermissionDenied : kDeviceIoError);
    EXPECT_EQ(world.fake.disk.buffer_flushes, protect ? 1 : 0);
  }
}

// A failure while the append position is sought that does not release the
// file leaves it to the close step, which must then close it without
// writing, committing or cutting anything.
TEST(OpenLastuserFile, FileLeftOpenByAFailedSeekIsClosedUntouched) {
  World world;
  const Text contents = WithMarks(300, {299});
  world.fake.disk.AddFile(kPrepared, contents);
  // The empty first entry lets the size seek pass, and the second seek fails.
  world.fake.disk.next[FakeDisk::kSeek] = {DosError{}, DosCode(0x19)};
  ASSERT_EQ(world.Open(), kBadRecordNumber);
  // Drops the lines of the opening, so that the comparison below sees the close step alone.
  world.fake.disk.log.clear();
  EXPECT_EQ(world.CloseAllFiles(), 0);
  EXPECT_EQ(world.fake.disk.log, std::vector<std::string>{"close"});
  EXPECT_EQ(world.fake.disk.files[kPrepared], contents);
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

TEST(OpenLastuserFile, MadeByAnotherProcessMeanwhileIsNotTruncated) {
  World world;
  world.fake.disk.AddFile(kPrepared, "theirs");
  world.fake.disk.next[FakeDisk::kOpen] = {DosCode(kDosFileNotFound)};
  ASSERT_EQ(world.Open(), 0);
  EXPECT_EQ(world.fake.disk.files[kPrepared], "theirs");
  // "theirs" is 6 bytes long and holds no mark, so a record would go right behind it.
  EXPECT_EQ(world.files.lastuser.append_position, 6);
}

// ---- the operating system's version ----

TEST(OpenLastuserFile, NeedsSharingModesBeforeAnythingElse) {
  // The limit lies at 3.0: 2.99 is the highest version refused here and 3.0 the lowest accepted.
  struct {
    DosVersion version;
    bool refused;
  } cases[] = {{{2, 0}, true},  {{2, 10}, true},  {{2, 99}, true},
               {{3, 0}, false}, {{3, 30}, false}, {{5, 0}, false}};
  for (const auto& c : cases) {
    const int packed = c.version.Packed();
    World world;
    world.runtime.version = c.version;
    int number = world.Open();
    EXPECT_EQ(number, c.refused ? kAdvancedFeature : 0) << packed;
    // A refused version makes no disk call at all, while an accepted one creates the missing file
    // and so leaves log lines and one file.
    EXPECT_EQ(world.fake.disk.log.empty(), c.refused) << packed;
    EXPECT_EQ(world.fake.disk.files.count(kPrepared), c.refused ? 0u : 1u)
        << packed;

    // Not even the path is looked at first: a path the preparation would
    // refuse, on a drive with no current directory.
    World odd;
    odd.runtime.version = c.version;
    odd.fake.disk.current_directories.clear();
    // From 3.0 on the same path is looked at and raises kDeviceUnavailable, so kAdvancedFeature
    // below 3.0 shows that the version check came first.
    EXPECT_EQ(odd.Open("Q:Mcmail*.Inh"),
              c.refused ? kAdvancedFeature : kDeviceUnavailable)
        << packed;
  }
}

}  // namespace
}  // namespace trovane
