#include "app/program.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// Places each text at its column (counted from 1) in a line of spaces.
Text LineWith(std::initializer_list<std::pair<int, Text>> fields) {
  Text line(80, ' ');
  for (const auto& [column, text] : fields)
    line.replace(column - 1, text.size(), text);
  return line;
}

const Text kLastLine = LineWith({{1, "12-21"},
                                 {7, "14:05"},
                                 {18, "   3 pgs"},
                                 {33, "SMITHCO-FAX "},
                                 {46, "FAX0042.FAX"},
                                 {72, "00:01:23"}});

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    fake_.system.environment = {"PATH=C:\\DOS", "BGFAX=C:\\BGFAX",
                                "MCMAIL=C:\\BBS"};
    fake_.disk.AddDirectory("C:\\BGFAX");
    fake_.disk.AddDirectory("C:\\BBS");
    fake_.disk.AddFile("C:\\BGFAX\\FAXIN.LOG",
                       "first line\r\n" + kLastLine + "\r\n");
    fake_.screen.FillAll(Cell{'#', 0x4F});  // what was there before the run
  }

  int Run(const Text& tail) {
    fake_.system.tail = tail;
    return RunProgram(runtime_);
  }

  FakePlatform fake_;
  Console console_{fake_.platform};
  Channels channels_;
  Runtime runtime_{fake_.platform, console_, channels_};
};

TEST_F(ProgramTest, TransferRunShowsSummaryAndAppendsOneRecord) {
  EXPECT_EQ(Run(" 01\r"), 0);
  const Text& file = fake_.disk.files["C:\\BBS\\MCMAIL1.INH"];
  ASSERT_EQ(file.size(), 202u);
  // Field46 was cut as 20 bytes: the name and its trailing spaces.
  EXPECT_EQ(file.substr(14, 21),
            "\x14"
            "FAX0042.FAX         ");
  EXPECT_EQ(file.substr(96, 6),
            "\x05"
            "3 pgs");  // Field18 lost 3 spaces
  EXPECT_EQ(file.substr(178, 6),
            "\x05"
            "14:05");
  EXPECT_EQ(file.substr(191, 11), "12-212026  ");
  // The summary on rows 1 to 5, the rest of the screen cleared.
  EXPECT_EQ(fake_.screen.RowText(2, 27, 38), "SMITHCO-FAX ");
  EXPECT_EQ(fake_.screen.RowText(6), Text(80, ' '));
  EXPECT_EQ(fake_.screen.Get(25, 80), (Cell{' ', 0x07}));
  // Everything closed and given back.
  EXPECT_FALSE(channels_.AnyOpen());
  EXPECT_EQ(fake_.disk.OpenHandles(), 0);
  EXPECT_TRUE(fake_.system.break_checking);
  EXPECT_FALSE(fake_.system.intercepting);
  EXPECT_TRUE(fake_.screen.cursor_visible);
  // Given back at the start of the row below the summary, where the PC's
  // BIOS leaves it after a row filled to its last column.
  EXPECT_EQ(fake_.screen.cursor_row, 6);
  EXPECT_EQ(fake_.screen.cursor_col, 1);
  EXPECT_EQ(fake_.keyboard.waits, 0);
}

TEST_F(ProgramTest, EmptyTailShowsUsageAndWaitsForOneKey) {
  fake_.keyboard.type_ahead = {BiosKey{'x', 0x2D}, BiosKey{'y', 0x15}};
  EXPECT_EQ(Run("   \r"), 0);
  EXPECT_EQ(fake_.screen.RowText(1, 1, 10), "[ Trovane ");
  EXPECT_EQ(fake_.keyboard.type_ahead.size(), 1u);  // only one key taken
  EXPECT_TRUE(fake_.disk.log.empty());              // no file touched
  EXPECT_EQ(fake_.screen.cursor_row, 17);
  EXPECT_EQ(fake_.screen.cursor_col, 1);
}

TEST_F(ProgramTest, RedirectedInputAtItsEndEndsUsageRunNormally) {
  fake_.system.stdin_console = false;
  EXPECT_EQ(Run("\r"), 0);
  EXPECT_TRUE(fake_.system.break_checking);
  EXPECT_TRUE(fake_.screen.cursor_visible);
}

TEST_F(ProgramTest, MissingLogReportsBelowTheClearedFirstRow) {
  fake_.disk.files.erase("C:\\BGFAX\\FAXIN.LOG");
  EXPECT_EQ(Run(" 01\r"), 53);
  EXPECT_EQ(fake_.screen.RowText(1), Text(80, ' '));
  EXPECT_EQ(fake_.screen.RowText(2, 1, 54),
            "File not found in module TROVANE  at address 1000:0012");
  EXPECT_EQ(fake_.screen.RowText(4, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(fake_.screen.cursor_row, 5);
  EXPECT_EQ(fake_.screen.cursor_col, 1);
  EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAIL1.INH"), 0u);
}

TEST_F(ProgramTest, FailureAfterSummaryReportsOnTheRowBelowIt) {
  fake_.system.environment[2] = "MCMAIL=C:\\NOWHERE";
  fake_.system.stdin_console = false;  // no prompt
  EXPECT_EQ(Run(" 01\r"), 76);
  EXPECT_EQ(fake_.screen.RowText(5, 1, 5), "-----");
  EXPECT_EQ(fake_.screen.RowText(6, 1, 14), "Path not found");
  EXPECT_EQ(fake_.keyboard.waits, 0);
  EXPECT_EQ(fake_.disk.OpenHandles(), 0);
}

TEST_F(ProgramTest, NoMemoryForTheLogsBufferEndsTheRunAtItsOpen) {
  fake_.system.stdout_console = false;
  fake_.disk.block_size = 0;
  EXPECT_EQ(Run(" 01\r"), 7);
  EXPECT_EQ(fake_.system.stdout_bytes,
            "\r\nOut of memory in module TROVANE  at address 1000:0012\r\n");
  EXPECT_EQ(fake_.disk.OpenHandles(), 0);
  EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAIL1.INH"), 0u);
}

TEST_F(ProgramTest, RedirectedOutputGetsSummaryAndReportAsBytes) {
  fake_.system.stdout_console = false;
  fake_.disk.files.erase("C:\\BGFAX\\FAXIN.LOG");
  EXPECT_EQ(Run(" 01\r"), 53);
  EXPECT_EQ(fake_.system.stdout_bytes,
            "\r\nFile not found in module TROVANE  at address 1000:0012\r\n");
  EXPECT_EQ(fake_.keyboard.waits, 0);
}

}  // namespace
}  // namespace trovane

namespace trovane {
namespace {

// A disk on which memory runs out as soon as the log is opened.
class ExhaustedDisk : public testing::FakeDisk {
 public:
  DosError Open(const Text&, Access, Sharing, Handle*) override {
    throw std::bad_alloc();
  }
};

TEST(ProgramMemoryTest, RunningOutOfMemoryIsReportedNotACrash) {
  if (!testing::AttemptCatchesBadAlloc()) {
    GTEST_SKIP() << "the host's heap is the exceptions build's concern";
  }
  testing::FakeSystem system;
  ExhaustedDisk disk;
  testing::FakeScreen screen;
  testing::FakeKeyboard keyboard;
  Platform platform{system, disk, screen, keyboard};
  Console console(platform);
  Channels channels;
  Runtime runtime{platform, console, channels};
  system.tail = " 01\r";
  system.stdout_console = false;
  EXPECT_EQ(RunProgram(runtime), 7);
  EXPECT_EQ(system.stdout_bytes,
            "\r\nOut of memory in module TROVANE  at address 1000:0000\r\n");
  EXPECT_TRUE(system.break_checking);
}

}  // namespace
}  // namespace trovane
