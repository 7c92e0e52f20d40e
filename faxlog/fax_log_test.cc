/*
 * Runs ReadFaxLog from the BGFAX value to the returned last line on a fake machine, and checks
 * both what it hands back and what the disk saw on the way. A World holds the machine, the console
 * and the open files; its Read builds the path, makes one reading and turns a raise into a number
 * and a call site. A test sets up the environment, the files or a queued disk error first, reads
 * once, and then inspects the World as the reading left it. Together the failure tests pin the
 * order of the steps: path, block buffer, open, reads, close.
 */
#include "faxlog/fax_log.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/failure.h"
#include "base/messages.h"
#include "console/console.h"
#include "runtime/environment.h"
#include "runtime/open_file.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::Critical;
using testing::DosCode;
using testing::FakeDisk;
using testing::FakePlatform;

// Spelled in the prepared form, upper case with drive and backslashes, because it is also compared
// with the path in the disk's open entries.
const Text kLog = "C:\\BGFAX\\FAXIN.LOG";
// Two lines are the fewest that read without kInputPastEnd, so a test that queues an error on this
// log sees that error and nothing else.
const Text kTwoLines = "12-20 09:12 first\r\n12-21 14:05 second\r\n";

// The machine, the console and the open files of one run, with BGFAX set to
// C:\BGFAX unless a test says otherwise.
struct World {
  // The directory exists but the log does not. A test that wants a reading to succeed adds the
  // file itself, and MissingLog relies on its absence.
  World() {
    fake.disk.AddDirectory("C:\\BGFAX");
    fake.system.environment = {"PATH=C:\\DOS", "BGFAX=C:\\BGFAX"};
  }
  // The order of these members matters: they are built in the order declared, and the console and
  // the runtime are built from the ones above them. The runtime works on this same `files`, which
  // is why tests can look there for a log left open.
  FakePlatform fake;
  Console console{fake.platform};
  OpenFiles files;
  Runtime runtime{fake.platform, console, files};

  // Inside World this name hides trovane::Outcome, the result of Attempt, which therefore has to
  // be written with its namespace. After a raise `line` stays empty, since the assignment from
  // ReadFaxLog is never reached.
  struct Outcome {
    int number = 0;  // 0: the log was read
    CallSite site;
    Text line;
  };
  // The log path as the transfer run builds it.
  Text LogPath() {
    return BuildFaxLogPath(
        LookUpEnvironment(fake.system.Environment(), "BGFAX"));
  }
  Outcome Read() {
    Outcome outcome;
    // The path is built inside the lambda as well, so a raise from either step ends up in the
    // outcome instead of leaving the test.
    trovane::Outcome raised =
        Attempt([&] { outcome.line = ReadFaxLog(runtime, LogPath()); });
    EXPECT_FALSE(raised.end_of_input());
    outcome.number = raised.number;
    outcome.site = raised.site;
    return outcome;
  }
  // The opens the disk saw.
  std::vector<std::string> Opens() const {
    // An entry reads "open", the prepared path and two numbers, such as "open C:\BGFAX\FAXIN.LOG 0
    // 0". Refused opens are listed too.
    std::vector<std::string> opens;
    for (const std::string& entry : fake.disk.log) {
      if (entry.rfind("open ", 0) == 0) opens.push_back(entry);
    }
    return opens;
  }
  bool WroteAnything() const {
    // The prefixes have no trailing space, so an entry counts whether or not anything follows the
    // word.
    return std::any_of(fake.disk.log.begin(), fake.disk.log.end(),
                       [](const std::string& entry) {
                         return entry.rfind("write", 0) == 0 ||
                                entry.rfind("create", 0) == 0 ||
                                entry.rfind("truncate", 0) == 0;
                       });
  }
};

TEST(ReadFaxLogTest, ReadsThePathItIsGivenNotTheVariable) {
  // The caller builds the path; BGFAX names another directory here.
  World world;
  world.fake.disk.AddDirectory("C:\\OTHER");
  world.fake.disk.AddFile("C:\\OTHER\\FAXIN.LOG", kTwoLines);
  Text line;
  // The path has no drive and is in lower case, yet the disk is asked for C:\OTHER\FAXIN.LOG: the
  // preparation happens within ReadFaxLog, not in the caller's building of the path.
  trovane::Outcome read =
      Attempt([&] { line = ReadFaxLog(world.runtime, "\\other\\faxin.log"); });
  ASSERT_TRUE(read.done()) << read.number;
  EXPECT_EQ(line, "12-21 14:05 second");
  EXPECT_EQ(world.Opens(),
            std::vector<std::string>{"open C:\\OTHER\\FAXIN.LOG 0 0"});
}

TEST(ReadFaxLogTest, ReturnsTheLastLineAndClosesTheLog) {
  World world;
  world.fake.disk.AddFile(kLog, kTwoLines);
  World::Outcome got = world.Read();
  EXPECT_EQ(got.number, 0);
  EXPECT_EQ(got.line, "12-21 14:05 second");
  // Read-only, compatibility mode (DOS open mode byte 00h).
  EXPECT_EQ(world.Opens(), std::vector<std::string>{"open " + kLog + " 0 0"});
  // The close is checked on both sides, in the runtime's record of open files and in the disk's
  // count of handles. That "close" is the last entry also shows that the disk is not touched
  // afterwards.
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
  EXPECT_EQ(world.fake.disk.log.back(), "close");
  EXPECT_FALSE(world.WroteAnything());
  EXPECT_EQ(world.fake.disk.files[kLog], kTwoLines);
}

struct PathCase {
  const char* what;
  std::vector<Text> environment;
  // What the disk is asked to open.
  Text opened;
};

// GoogleTest finds this overload through the type's namespace and prints the description in place
// of the raw bytes of the case.
void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.what;
}

class FaxLogPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FaxLogPathTest, OpensThePreparedPath) {
  const PathCase& c = GetParam();
  World world;
  world.fake.system.environment = c.environment;
  // Entry 2 is drive C's. It is set for all cases, so that the relative one shows WORK in its path
  // and the others show that they start from the root: "C:" joined with "\FAXIN.LOG" is
  // C:\FAXIN.LOG, not a file in WORK.
  world.fake.disk.current_directories[2] = "WORK";
  // No log exists in this world, so the reading fails at the open. The result is ignored because
  // the attempt is recorded all the same.
  world.Read();
  // Must stop the test when it fails, as the next line takes the first element.
  ASSERT_EQ(world.Opens().size(), 1u) << c.what;
  EXPECT_EQ(world.Opens()[0], "open " + c.opened + " 0 0") << c.what;
}

// An absent and an empty BGFAX both leave "\FAXIN.LOG", the root of the current drive. One
// trailing separator at most is dropped before the join: "C:\BGFAX\\" becomes "C:\BGFAX\", and
// with the name behind it the double backslash reaches the disk unchanged.
INSTANTIATE_TEST_SUITE_P(
    Paths, FaxLogPathTest,
    ::testing::Values(
        PathCase{"BGFAX absent: the root of the current drive",
                 {"PATH=X"},
                 "C:\\FAXIN.LOG"},
        PathCase{"BGFAX empty", {"BGFAX="}, "C:\\FAXIN.LOG"},
        PathCase{
            "lower-case name does not count", {"bgfax=C:\\X"}, "C:\\FAXIN.LOG"},
        PathCase{"the first of two entries",
                 {"BGFAX=C:\\A", "BGFAX=C:\\B"},
                 "C:\\A\\FAXIN.LOG"},
        PathCase{"plain directory", {"BGFAX=C:\\BGFAX"}, kLog},
        PathCase{"lower-case value", {"BGFAX=c:/bgfax"}, kLog},
        PathCase{"trailing backslash: dropped", {"BGFAX=C:\\BGFAX\\"}, kLog},
        PathCase{"trailing slash: dropped", {"BGFAX=c:/bgfax/"}, kLog},
        PathCase{"two trailing backslashes: one dropped",
                 {"BGFAX=C:\\BGFAX\\\\"},
                 "C:\\BGFAX\\\\FAXIN.LOG"},
        PathCase{
            "the root with its backslash", {"BGFAX=C:\\"}, "C:\\FAXIN.LOG"},
        PathCase{"a backslash alone: the root", {"BGFAX=\\"}, "C:\\FAXIN.LOG"},
        PathCase{"drive alone: its root", {"BGFAX=C:"}, "C:\\FAXIN.LOG"},
        PathCase{"trailing space stays",
                 {"BGFAX=C:\\BGFAX "},
                 "C:\\BGFAX \\FAXIN.LOG"},
        PathCase{"relative: from the current directory",
                 {"BGFAX=FAX"},
                 "C:\\WORK\\FAX\\FAXIN.LOG"}));

struct FailureCase {
  const char* what;
  int number;
  CallSite site;
};

// Makes the one reading itself and takes the World by reference, so the caller can go on to check
// what was left open.
void ExpectFailure(World& world, const FailureCase& c) {
  World::Outcome got = world.Read();
  EXPECT_EQ(got.number, c.number) << c.what;
  EXPECT_EQ(got.site, c.site) << c.what;
  EXPECT_FALSE(world.WroteAnything()) << c.what;
}

TEST(ReadFaxLogOpenTest, PathRefusedBeforeAnyOpen) {
  // The last value gives a path of 133 characters: 3 for the drive and root, 120 for the directory
  // and 10 for "\FAXIN.LOG".
  for (const auto& [value, number] : std::vector<std::pair<Text, int>>{
           {"Q:\\BGFAX", kDeviceUnavailable},
           {"C:\\BG<FAX", kBadFileName},
           {"C:\\" + Text(120, 'D'), kBadFileName}}) {
    World world;
    world.fake.system.environment = {"BGFAX=" + value};
    // The case only borrows the description, which is fine here because `value` outlives the call.
    ExpectFailure(world, {value.c_str(), number, kSiteReadFaxLog});
    EXPECT_TRUE(world.Opens().empty()) << value;
  }
}

TEST(ReadFaxLogOpenTest, MissingLog) {
  World world;
  ExpectFailure(world, {"missing", kFileNotFound, kSiteReadFaxLog});
  // A refused open raises before the handle is handed to OpenFiles::log, so there is nothing for a
  // close step to find.
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

TEST(ReadFaxLogOpenTest, MissingDirectory) {
  World world;
  world.fake.system.environment = {"BGFAX=C:\\NOWHERE"};
  ExpectFailure(world, {"missing directory", kPathNotFound, kSiteReadFaxLog});
}

TEST(ReadFaxLogOpenTest, DirectoryNamedLikeTheLog) {
  World world;
  // The name exists but cannot be opened as a file, which gives an access error and not
  // kFileNotFound.
  world.fake.disk.AddDirectory(kLog);
  ExpectFailure(world, {"directory", kPathFileAccess, kSiteReadFaxLog});
}

// The version belongs to the case because the same DOS error gives different numbers under
// different versions.
struct OpenErrorCase {
  const char* what;
  DosError error;
  DosVersion version;
  int number;
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) {
  *os << c.what;
}

class ReadFaxLogOpenErrorTest : public ::testing::TestWithParam<OpenErrorCase> {
};

TEST_P(ReadFaxLogOpenErrorTest, ChoosesTheNumber) {
  const OpenErrorCase& c = GetParam();
  World world;
  world.runtime.version = c.version;
  world.fake.disk.AddFile(kLog, kTwoLines);
  // The log exists and would open, so the queued error is the only cause of the failure.
  world.fake.disk.next[FakeDisk::kOpen].push_back(c.error);
  ExpectFailure(world, {c.what, c.number, kSiteReadFaxLog});
  EXPECT_FALSE(world.files.AnyOpen()) << c.what;
}

// The second code of a DosCode matters only from DOS 3 on. Error 05h with 20h is kPermissionDenied
// under 5.0, but under 2.10 it falls back to kPathFileAccess, the number of a plain 05h.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReadFaxLogOpenErrorTest,
    ::testing::Values(
        OpenErrorCase{"path not found", DosCode(0x03), {5, 0}, kPathNotFound},
        OpenErrorCase{"sharing violation",
                      DosCode(0x05, 0x20),
                      {5, 0},
                      kPermissionDenied},
        OpenErrorCase{
            "lock violation", DosCode(0x05, 0x21), {3, 30}, kPermissionDenied},
        OpenErrorCase{"sharing code before DOS 3",
                      DosCode(0x05, 0x20),
                      {2, 10},
                      kPathFileAccess},
        OpenErrorCase{
            "plain access denied", DosCode(0x05), {5, 0}, kPathFileAccess},
        OpenErrorCase{
            "too many open files", DosCode(0x04), {5, 0}, kTooManyFiles},
        OpenErrorCase{"no memory", DosCode(0x08), {5, 0}, kOutOfMemory},
        OpenErrorCase{"drive not ready", Critical(0x02), {5, 0}, kDiskNotReady},
        OpenErrorCase{
            "general failure", Critical(0x0C), {5, 0}, kDeviceIoError}));

struct ContentCase {
  const char* what;
  Text log;
  int number;
};

void PrintTo(const ContentCase& c, std::ostream* os) {
  *os << c.what;
}

class ReadFaxLogContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ReadFaxLogContentTest, FailsWhileReading) {
  const ContentCase& c = GetParam();
  World world;
  world.fake.disk.AddFile(kLog, c.log);
  ExpectFailure(world, {c.what, c.number, kSiteReadLine});
  // The log stays open (OpenFiles::log) for the fatal stop to close.
  EXPECT_TRUE(world.files.log.open) << c.what;
  EXPECT_EQ(world.fake.disk.OpenHandles(), 1) << c.what;
}

// A 1Ah ends the log, so the lines behind it do not count; its literal is split because the A
// would otherwise be read as another hex digit. LF alone ends no line, which makes "A\nB\nC\n" a
// single line. The line of 32,767 bytes fails although it is not the last, since each line must
// fit the limit on the way.
INSTANTIATE_TEST_SUITE_P(
    Contents, ReadFaxLogContentTest,
    ::testing::Values(ContentCase{"empty log", "", kInputPastEnd},
                      ContentCase{"log beginning with 1Ah",
                                  "\x1a"
                                  "A\r\nB\r\n",
                                  kInputPastEnd},
                      ContentCase{"one line", "12-21 14:05\r\n", kInputPastEnd},
                      ContentCase{"one line without a line end", "12-21",
                                  kInputPastEnd},
                      ContentCase{"LF line ends", "A\nB\nC\n", kInputPastEnd},
                      ContentCase{"a line of 32,767 bytes",
                                  "A\r\n" + Text(32767, 'x') + "\r\nB\r\n",
                                  kIllegalFunctionCall}));

TEST(ReadFaxLogReadTest, ReadRefusedInALine) {
  World world;
  world.fake.disk.AddFile(kLog, kTwoLines);
  // Refuses the very first read, before any byte of a line has arrived.
  world.fake.disk.next[FakeDisk::kRead].push_back(DosCode(0x05, 0x21));
  ExpectFailure(world, {"lock violation", kPermissionDenied, kSiteReadLine});
  EXPECT_TRUE(world.files.log.open);
}

TEST(ReadFaxLogReadTest, ReadRefusedInTheEndOfFileTest) {
  // The whole log arrives with the first read; the next one is the
  // end-of-file test's.
  World world;
  world.fake.disk.AddFile(kLog, kTwoLines);
  // The empty DosError lets the first read through and the second entry refuses the next. Both
  // lines are complete by then, so the reader is only asking whether the log goes on, and the
  // failure carries kSiteEndOfLog.
  world.fake.disk.next[FakeDisk::kRead] = {DosError{}, DosCode(0x05)};
  ExpectFailure(world, {"refused", kPathFileAccess, kSiteEndOfLog});
  EXPECT_TRUE(world.files.log.open);
}

TEST(ReadFaxLogReadTest, ReadRefusedInsideTheLastLine) {
  // No line end after the last line: the next read is still the line's.
  World world;
  // B might still continue, so the refused read counts as part of the line and the site is
  // kSiteReadLine, unlike after a complete last line.
  world.fake.disk.AddFile(kLog, "A\r\nB");
  world.fake.disk.next[FakeDisk::kRead] = {DosError{}, DosCode(0x05)};
  ExpectFailure(world, {"refused", kPathFileAccess, kSiteReadLine});
}

TEST(ReadFaxLogReadTest, DeviceFailureWhileReadingKeepsTheLogOpen) {
  World world;
  world.fake.disk.AddFile(kLog, kTwoLines);
  world.fake.disk.next[FakeDisk::kRead].push_back(Critical(0x0B));
  ExpectFailure(world, {"read fault", kDeviceIoError, kSiteReadLine});
  // A read is not a file in progress: the close step still has it.
  EXPECT_TRUE(world.files.log.open);
}

TEST(ReadFaxLogReadTest, CloseRefused) {
  World world;
  world.fake.disk.AddFile(kLog, kTwoLines);
  // The last line has already been read at this point, but the raise from the close comes before
  // the return, so the caller gets no line.
  world.fake.disk.next[FakeDisk::kClose].push_back(DosCode(0x05));
  ExpectFailure(world, {"close refused", kPathFileAccess, kSiteCloseLog});
}

TEST(ReadFaxLogOpenTest, NoMemoryForTheFilesBuffer) {
  World world;
  world.fake.disk.AddFile(kLog, kTwoLines);
  // A block of size 0 is how the disk says that it has no memory to lend.
  world.fake.disk.block_size = 0;
  ExpectFailure(world, {"no block buffer", kOutOfMemory, kSiteReadFaxLog});
  // The buffer comes before the file: the log is never opened.
  EXPECT_TRUE(world.Opens().empty());
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

// Both failures are set up at once. Getting kBadFileName shows that the path is prepared before
// the block is asked for.
TEST(ReadFaxLogOpenTest, PathIsRefusedBeforeTheBufferIsSought) {
  World world;
  world.fake.system.environment = {"BGFAX=C:\\BG+FAX"};
  world.fake.disk.block_size = 0;
  ExpectFailure(world, {"bad name, no memory", kBadFileName, kSiteReadFaxLog});
}

// Whatever block the backend lends, from a small machine's few bytes to the
// hosts' 256 KiB, the log is read through it alone and gives the same line;
// a line just below the limit fits the reader's own store in every case.
TEST(ReadFaxLogTest, ReadsThroughTheBackendsBlockOfAnySize) {
  Text log;
  // These lines come to 70,893 bytes, so blocks of up to 40,000 bytes have to be refilled along
  // the way, while one of 256 KiB takes in the whole log at once.
  for (int i = 1; i <= 3000; ++i) {
    log += "12-21 14:05 entry " + std::to_string(i) + "\r\n";
  }
  // The longest line that is accepted; the last case adds one x to reach 32,767 and fails.
  const Text long_line(32766, 'L');
  struct Case {
    const char* what;
    Text log;
    int number;
    Text line;
  };
  const Case cases[] = {
      {"many lines", log, 0, "12-21 14:05 entry 3000"},
      {"a line just below the limit", log + long_line + "\r\n", 0, long_line},
      {"the same, last and unended", log + long_line, 0, long_line},
      {"a line at the limit", log + long_line + "x\r\nB\r\n",
       kIllegalFunctionCall, ""},
  };
  // Blocks of one byte part every CR from its LF, and blocks of 7 make the boundaries fall at
  // changing places in the lines.
  for (size_t block_size : {size_t{1}, size_t{7}, size_t{512}, size_t{4096},
                            size_t{40000}, kHostBlockSize}) {
    for (const Case& c : cases) {
      // A fresh World for each case, because a failed reading leaves its log open. The line store
      // is static and shared by all of them, so this also covers readings that follow a returned
      // line or a raise.
      World world;
      world.fake.disk.AddFile(kLog, c.log);
      world.fake.disk.block_size = block_size;
      World::Outcome got = world.Read();
      std::string where =
          std::string(c.what) + ", blocks of " + std::to_string(block_size);
      EXPECT_EQ(got.number, c.number) << where;
      EXPECT_EQ(got.line, c.line) << where;
      // No read may go past the lent block, for instance straight into the line store, and the
      // reader must ask for the full block. The largest read counts bytes asked for, as the 256
      // KiB block is bigger than any of these logs.
      EXPECT_EQ(world.fake.disk.reads_beside_block, 0) << where;
      EXPECT_EQ(world.fake.disk.largest_read, block_size) << where;
    }
  }
}

TEST(ReadFaxLogTest, LongLogsAreReadToTheEnd) {
  World world;
  Text log;
  // About 489,000 bytes, more than even a 256 KiB block holds, so the last line cannot come from
  // the first read.
  for (int i = 1; i <= 20000; ++i) {
    log += "12-21 14:05 entry " + std::to_string(i) + "\r\n";
  }
  world.fake.disk.AddFile(kLog, log);
  EXPECT_EQ(world.Read().line, "12-21 14:05 entry 20000");
}

}  // namespace
}  // namespace trovane
