#include "lastuser/lastuser_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "fatal/messages.h"
#include "faxlog/environment.h"
#include "files/channels.h"
#include "files/close.h"
#include "lastuser/lastuser_path.h"
#include "lastuser/lastuser_record.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::Critical;
using testing::DosCode;
using testing::FakeDisk;
using testing::FakePlatform;

const Text kPath = "C:\\BBS\\Mcmail1.Inh";
const Text kPrepared = "C:\\BBS\\MCMAIL1.INH";
// What the fake disk logs for the opens and the creation of that file.
const std::string kOpenReadWrite = "open " + kPrepared + " 2 2";
const std::string kOpenWriteOnly = "open " + kPrepared + " 1 2";
const std::string kCreate = "create " + kPrepared;

// The machine, the console and the channels of one run.
struct World {
  World() { fake.disk.AddDirectory("C:\\BBS"); }
  FakePlatform fake;
  Console console{fake.platform};
  Channels channels;
  Runtime runtime{fake.platform, console, channels};

  // The number OpenLastuserFile raises, 0 when it returns.
  int Open(const Text& path = kPath) {
    try {
      OpenLastuserFile(runtime, path);
      return 0;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.site, kSiteOpenLastuser);
      return failure.number;
    }
  }
  // The number the close at the end of the run raises, 0 when it succeeds.
  int CloseAllFiles() {
    try {
      CloseAll(runtime, kSiteCloseAll);
      return 0;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.site, kSiteCloseAll);
      return failure.number;
    }
  }
};

LogFields SampleFields() {
  LogFields f;
  f.Field33 = "5551234";
  f.Field46 = "ACME FAX";
  f.Field72 = "3";
  f.Field18 = "14400";
  f.Field1 = "12:34";
  f.Field7 = "05/06";
  return f;
}

// Bytes that show where each one came from: 'A'..'Z' by offset.
Text Pattern(size_t n) {
  Text text;
  for (size_t i = 0; i < n; ++i) text += char('A' + i % 26);
  return text;
}

Text WithMarks(size_t n, std::vector<size_t> marks) {
  Text text = Pattern(n);
  for (size_t at : marks) text[at] = '\x1A';
  return text;
}

// ---- every branch of the opening ----

struct OpenCase {
  const char* name;
  std::function<void(FakeDisk&)> setup;
  int number;
  std::vector<std::string> log;
  bool channel_open;
  int handles_after;
};

std::vector<OpenCase> OpenCases() {
  auto file = [](const Text& contents) {
    return [contents](FakeDisk& d) { d.AddFile(kPrepared, contents); };
  };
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
         d.next[FakeDisk::kOpen] = {DosCode(kDosFileNotFound)};
       },
       0,
       {kOpenReadWrite, kCreate, kOpenReadWrite},
       true,
       1},
      {"SecondOpenRefusedButWritable",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite, kOpenWriteOnly,
        "close"},
       false,
       0},
      {"SecondOpenSharingViolation",
       [=](FakeDisk& d) {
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
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosFileNotFound)};
       },
       kFileNotFound,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite},
       false,
       0},
      {"SecondOpenPathNotFound",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosPathNotFound)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite},
       false,
       0},
      {"SecondOpenTooManyFiles",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, DosCode(kDosTooManyOpenFiles)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite},
       false,
       0},
      {"SecondOpenDiskNotReady",
       [=](FakeDisk& d) {
         d.next[FakeDisk::kOpen] = {ok, Critical(0x02)};
       },
       kDiskNotReady,
       {kOpenReadWrite, kCreate, "close", kOpenReadWrite},
       false,
       0},
      {"ReadOnlyFile",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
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
         d.next[FakeDisk::kOpen] = {DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kOpenWriteOnly, "close"},
       false,
       0},
      {"SecondTryNamesTheCause",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "x");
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
         d.next[FakeDisk::kOpen] = {DosCode(kDosTooManyOpenFiles)};
       },
       kPathFileAccess,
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
         error.extended = kDosSharingViolation;
         d.next[FakeDisk::kOpen] = {error};
       },
       kPermissionDenied,
       {kOpenReadWrite},
       false,
       0},
      {"DirectoryFull",
       [](FakeDisk& d) {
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
       kPathFileAccess,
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
         d.next[FakeDisk::kClose] = {DosCode(kDosAccessDenied)};
       },
       kPathFileAccess,
       {kOpenReadWrite, kCreate, "close"},
       false,
       0},
      // The append search: the file is open on the channel by then.
      {"SizeSeekRefused",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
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
         d.next[FakeDisk::kSeek] = {ok, DosCode(0x19)};
       },
       kBadRecordNumber,
       {kOpenReadWrite},
       true,
       1},
      {"ReadRefused",
       [](FakeDisk& d) {
         d.AddFile(kPrepared, "abc");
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
         d.next[FakeDisk::kRead] = {Critical(0x02, true)};
       },
       kDeviceTimeout,
       {kOpenReadWrite},
       true,
       1},
  };
}

class OpenLastuserFileBranches : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenLastuserFileBranches, NumberDiskCallsAndChannel) {
  const OpenCase& c = GetParam();
  World world;
  c.setup(world.fake.disk);
  EXPECT_EQ(world.Open(), c.number);
  EXPECT_EQ(world.fake.disk.log, c.log);
  EXPECT_EQ(world.channels.IsOpen(kLastuserChannel), c.channel_open);
  EXPECT_EQ(world.fake.disk.OpenHandles(), c.handles_after);
  // Only the lowest channel is ever used.
  for (int n = 2; n <= Channels::kCount; ++n) {
    EXPECT_FALSE(world.channels.IsOpen(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenLastuserFileBranches,
                         ::testing::ValuesIn(OpenCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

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
  world.fake.disk.next[FakeDisk::kSeek] = {DosError{}, DosCode(0x19)};
  ASSERT_EQ(world.Open(), kBadRecordNumber);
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
  EXPECT_EQ(world.channels.Get(kLastuserChannel).append_position, 6);
}

// ---- the operating system's version ----

TEST(OpenLastuserFile, NeedsSharingModesBeforeAnythingElse) {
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
    EXPECT_EQ(world.fake.disk.log.empty(), c.refused) << packed;
    EXPECT_EQ(world.fake.disk.files.count(kPrepared), c.refused ? 0u : 1u)
        << packed;

    // Not even the path is looked at first: a path the preparation would
    // refuse, on a drive with no current directory.
    World odd;
    odd.runtime.version = c.version;
    odd.fake.disk.current_directories.clear();
    EXPECT_EQ(odd.Open("Q:Mcmail*.Inh"),
              c.refused ? kAdvancedFeature : kDeviceUnavailable)
        << packed;
  }
}

// ---- the append position ----

struct AppendCase {
  const char* name;
  std::optional<Text> contents;  // nullopt: the file is missing
  int64_t append;
};

std::vector<AppendCase> AppendCases() {
  return {
      {"Missing", std::nullopt, 0},
      {"Empty", Text(), 0},
      {"EndsInMark300", WithMarks(300, {299}), 299},
      {"MarkBeforeTheLast128", WithMarks(400, {100}), 400},
      {"MarkInASmallFile", WithMarks(50, {10}), 10},
      {"OnlyAMark", WithMarks(1, {0}), 0},
      {"NoMark", Pattern(7), 7},
      {"MarkAtTheFirstOfTheLast128", WithMarks(128, {0}), 0},
      {"MarkJustBeforeTheLast128", WithMarks(129, {0}), 129},
      {"FirstMarkOfTheLast128", WithMarks(129, {0, 1, 60}), 1},
      {"FirstOfSeveralMarks", WithMarks(1000, {500, 860, 900, 999}), 900},
      {"LongFileEndsInMark", WithMarks(70000, {69999}), 69999},
  };
}

class AppendPosition : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendPosition, RecordReplacesTheMarkAndWhatFollows) {
  const AppendCase& c = GetParam();
  World world;
  if (c.contents) world.fake.disk.AddFile(kPrepared, *c.contents);
  const Text old = c.contents.value_or("");
  ASSERT_EQ(world.Open(), 0);

  Channel& channel = world.channels.Get(kLastuserChannel);
  EXPECT_TRUE(channel.output);
  EXPECT_TRUE(channel.pending.empty());
  EXPECT_EQ(channel.append_position, c.append);
  EXPECT_EQ(channel.old_size, int64_t(old.size()));
  EXPECT_EQ(channel.old_tail, old.substr(size_t(c.append)));
  // Nothing is written, cut or created behind an existing file's back.
  for (const std::string& entry : world.fake.disk.log) {
    EXPECT_EQ(entry.rfind("write", 0), Text::npos) << entry;
    EXPECT_NE(entry, "truncate");
  }
  EXPECT_EQ(world.fake.disk.files[kPrepared], old);

  world.fake.system.year = 2026;
  WriteLastuserRecord(world.runtime, SampleFields());
  const Text record = LastuserRecord(SampleFields(), 2026);
  world.fake.disk.log.clear();
  ASSERT_EQ(world.CloseAllFiles(), 0);
  // The whole record in one write, made durable, then the close.
  EXPECT_EQ(world.fake.disk.log,
            (std::vector<std::string>{"write " + std::to_string(record.size()),
                                      "commit", "close"}));
  EXPECT_EQ(world.fake.disk.files[kPrepared],
            old.substr(0, size_t(c.append)) + record);
  EXPECT_FALSE(world.channels.IsOpen(kLastuserChannel));
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendPosition,
                         ::testing::ValuesIn(AppendCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

TEST(AppendPosition, TwoRunsPutTwoRecordsBackToBack) {
  World world;
  for (int year : {2025, 2026}) {
    world.fake.system.year = year;
    ASSERT_EQ(world.Open(), 0);
    WriteLastuserRecord(world.runtime, SampleFields());
    ASSERT_EQ(world.CloseAllFiles(), 0);
  }
  const Text a = LastuserRecord(SampleFields(), 2025);
  const Text b = LastuserRecord(SampleFields(), 2026);
  ASSERT_EQ(a.size(), 202u);
  EXPECT_EQ(world.fake.disk.files[kPrepared], a + b);
}

// ---- file names and the path preparation ----

struct NameCase {
  const char* name;
  std::vector<Text> environment;
  Text designator;
  int number;
  Text opened;  // the prepared path handed to the disk; empty: none
};

std::vector<NameCase> NameCases() {
  const std::vector<Text> bbs = {"PATH=C:\\DOS", "MCMAIL=C:\\BBS"};
  return {
      {"TaskOne", bbs, "01", 0, "C:\\BBS\\MCMAIL1.INH"},
      {"OnlyTheLastDigit", bbs, "12", 0, "C:\\BBS\\MCMAIL2.INH"},
      {"OneDigit", bbs, "5", 0, "C:\\BBS\\MCMAIL5.INH"},
      {"Letters", bbs, "AB", 0, "C:\\BBS\\MCMAILB.INH"},
      {"TrailingSpace", bbs, "7  ", 0, "C:\\BBS\\MCMAIL .INH"},
      {"Dot", bbs, "1.", kBadFileName, ""},
      {"Asterisk", bbs, "1*", kBadFileName, ""},
      {"QuestionMark", bbs, "?", kBadFileName, ""},
      {"Tab", bbs, "1\t", kBadFileName, ""},
      {"Delete", bbs, "1\x7F", kBadFileName, ""},
      {"HighByte", bbs, "1\x80", kBadFileName, ""},
      {"TopByte", bbs, "\xFF", kBadFileName, ""},
      {"Bar", bbs, "1|", kBadFileName, ""},
      {"Plus", bbs, "+", kBadFileName, ""},
      {"McmailAbsent", {"PATH=C:\\DOS"}, "01", 0, "C:\\MCMAIL1.INH"},
      {"McmailLowerCaseNameDoesNotCount",
       {"mcmail=C:\\BBS"},
       "01",
       0,
       "C:\\MCMAIL1.INH"},
      {"DriveAlone", {"MCMAIL=C:"}, "01", 0, "C:\\MCMAIL1.INH"},
      {"LowerCaseValue", {"MCMAIL=c:\\bbs"}, "01", 0, "C:\\BBS\\MCMAIL1.INH"},
      {"RelativeValue", {"MCMAIL=BBS"}, "01", 0, "C:\\BBS\\MCMAIL1.INH"},
      {"TrailingBackslash",
       {"MCMAIL=C:\\BBS\\"},
       "01",
       kPathNotFound,
       "C:\\BBS\\\\MCMAIL1.INH"},
      {"DriveWithoutCurrentDirectory",
       {"MCMAIL=D:\\BBS"},
       "01",
       kDeviceUnavailable,
       ""},
  };
}

class LastuserFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LastuserFileName, FromMcmailAndTheDesignator) {
  const NameCase& c = GetParam();
  World world;
  world.fake.system.environment = c.environment;
  Text mcmail = LookUpEnvironment(world.fake.system.Environment(), "MCMAIL");
  EXPECT_EQ(world.Open(BuildLastuserPath(mcmail, c.designator)), c.number);
  if (c.opened.empty()) {
    EXPECT_TRUE(world.fake.disk.log.empty());
    EXPECT_FALSE(world.channels.IsOpen(kLastuserChannel));
  } else {
    ASSERT_FALSE(world.fake.disk.log.empty());
    EXPECT_EQ(world.fake.disk.log.front(), "open " + c.opened + " 2 2");
  }
  if (c.number == 0) {
    // Created under that name and nothing else.
    EXPECT_EQ(world.fake.disk.files.size(), 1u);
    EXPECT_TRUE(world.fake.disk.files.count(c.opened));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LastuserFileName,
                         ::testing::ValuesIn(NameCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// ---- writing ----

class WriteBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.fake.disk.AddFile(kPrepared, WithMarks(50, {10}));
    ASSERT_EQ(world_.Open(), 0);
    world_.fake.disk.log.clear();
  }
  Channel& channel() { return world_.channels.Get(kLastuserChannel); }
  std::vector<std::string>& log() { return world_.fake.disk.log; }
  Text& file() { return world_.fake.disk.files[kPrepared]; }
  World world_;
};

TEST_F(WriteBytesTest, BytesPassUnchanged) {
  const Text bytes("\x00\x0D\x0A\x1A\x09\xFF\x7F z", 9);
  WriteBytes(world_.runtime, kLastuserChannel, bytes, kSiteWriteRecord);
  WriteBytes(world_.runtime, kLastuserChannel, "", kSiteWriteRecord);
  WriteBytes(world_.runtime, kLastuserChannel, "end", kSiteWriteRecord);
  EXPECT_EQ(channel().pending, bytes + "end");
  EXPECT_TRUE(log().empty());
  ASSERT_EQ(world_.CloseAllFiles(), 0);
  // The file is never cut: what lies behind the new bytes stays.
  EXPECT_EQ(file(), Pattern(10) + bytes + "end" + Pattern(50).substr(22));
}

TEST_F(WriteBytesTest, AFullBufferGoesToTheDisk) {
  WriteBytes(world_.runtime, kLastuserChannel, Text(511, 'a'),
             kSiteWriteRecord);
  EXPECT_TRUE(log().empty());
  WriteBytes(world_.runtime, kLastuserChannel, "b", kSiteWriteRecord);
  EXPECT_EQ(log(), std::vector<std::string>{"write 512"});
  EXPECT_TRUE(channel().pending.empty());
  EXPECT_EQ(file(), Pattern(10) + Text(511, 'a') + "b");

  log().clear();
  WriteBytes(world_.runtime, kLastuserChannel, Pattern(1100), kSiteWriteRecord);
  EXPECT_EQ(log(), (std::vector<std::string>{"write 512", "write 512"}));
  EXPECT_EQ(channel().pending, Pattern(1100).substr(1024));
  ASSERT_EQ(world_.CloseAllFiles(), 0);
  EXPECT_EQ(file(), Pattern(10) + Text(511, 'a') + "b" + Pattern(1100));
}

// A write in the middle of the run that is refused is not a file in
// progress: the file is put back and stays open for the close step.
TEST_F(WriteBytesTest, RefusedMidRunWriteKeepsTheFileOpen) {
  const Text old = file();
  world_.fake.disk.next[FakeDisk::kWrite] = {DosCode(kDosAccessDenied)};
  try {
    WriteBytes(world_.runtime, kLastuserChannel, Text(600, 'x'),
               kSiteWriteRecord);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kPathFileAccess);
    EXPECT_EQ(failure.site, kSiteWriteRecord);
  }
  EXPECT_TRUE(world_.channels.IsOpen(kLastuserChannel));
  EXPECT_TRUE(channel().pending.empty());
  EXPECT_EQ(file(), old);
  log().clear();
  ASSERT_EQ(world_.CloseAllFiles(), 0);
  // The output that failed is not tried again.
  EXPECT_EQ(log(), (std::vector<std::string>{"commit", "close"}));
  EXPECT_EQ(file(), old);
}

TEST_F(WriteBytesTest, ShortMidRunWriteIsDiskFullWithTheFileClosed) {
  const Text old = file();
  world_.fake.disk.write_room = 100;
  try {
    WriteBytes(world_.runtime, kLastuserChannel, Text(512, 'x'),
               kSiteWriteRecord);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kDiskFull);
    EXPECT_EQ(failure.site, kSiteWriteRecord);
  }
  EXPECT_FALSE(world_.channels.IsOpen(kLastuserChannel));
  EXPECT_EQ(world_.fake.disk.OpenHandles(), 0);
  EXPECT_EQ(file(), old);
}

// ---- a full disk at the close: the file as it was, at every length ----

struct FullDiskCase {
  const char* name;
  std::optional<Text> contents;
};

class FullDiskAtTheClose : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskAtTheClose, LeavesTheFileAsItWasAtEveryLength) {
  const FullDiskCase& c = GetParam();
  const Text record = LastuserRecord(SampleFields(), 2026);
  for (size_t room = 0; room <= record.size(); ++room) {
    World world;
    if (c.contents) world.fake.disk.AddFile(kPrepared, *c.contents);
    world.fake.system.year = 2026;
    ASSERT_EQ(world.Open(), 0);
    const Text before = world.fake.disk.files[kPrepared];
    WriteLastuserRecord(world.runtime, SampleFields());
    world.fake.disk.write_room = room;
    int number = world.CloseAllFiles();
    const Text& after = world.fake.disk.files[kPrepared];
    if (room < record.size()) {
      EXPECT_EQ(number, kDiskFull) << room;
      EXPECT_EQ(after, before) << room;
      // Already closed: the close step has nothing left to report.
      EXPECT_FALSE(world.channels.IsOpen(kLastuserChannel)) << room;
      EXPECT_EQ(world.fake.disk.OpenHandles(), 0) << room;
    } else {
      EXPECT_EQ(number, 0);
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
