#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/usage_screen.h"
#include "base/messages.h"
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

// The failure reports among the lines that went to standard output,
// joined by "|".
Text Reports(const Text& out) {
  Text reports;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find("\r\n", at);
    if (end == Text::npos) end = out.size();
    const Text line = out.substr(at, end - at);
    if (line.find(" in module TROVANE  at address ") != Text::npos) {
      if (!reports.empty()) reports += "|";
      reports += line;
    }
    at = end + 2;
  }
  return reports;
}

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
  OpenFiles files_;
  Runtime runtime_{fake_.platform, console_, files_};
};

TEST_F(ProgramTest, EveryRunReadsTheCommandTailOnce) {
  for (const char* tail :
       {" 01\r", "\r", " --help\r", " --version\r", " 01 \r", " -H\r"}) {
    fake_.system.tail_reads = 0;
    // A key waiting in redirected input ends the usage screen's wait.
    fake_.system.stdin_console = false;
    fake_.system.stdin_bytes = "x";
    fake_.system.stdin_position = 0;
    Run(tail);
    EXPECT_EQ(fake_.system.tail_reads, 1) << "tail: " << tail;
  }
}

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
  EXPECT_FALSE(files_.AnyOpen());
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

// Too old a DOS refuses the run with the line of the start-up check and
// exit code 3, the DOS program's refusal of a processor older than the
// 386 too: a batch file must not take it for a transfer (0). Nothing is
// read, drawn or changed. DOS 1.x, which has no errorlevel, ends silently.
TEST_F(ProgramTest, TooOldADosEndsWithTheRefusalsExitCode) {
  struct Old {
    DosVersion version;
    Text out;
  };
  for (const Old& old :
       {Old{{2, 0}, "\r\nRequires DOS 2.10 or later"},
        Old{{2, 9}, "\r\nRequires DOS 2.10 or later"}, Old{{1, 25}, ""}}) {
    SCOPED_TRACE(old.version.minor);
    fake_.system.version = old.version;
    fake_.system.stdout_bytes.clear();
    EXPECT_EQ(Run(" 01\r"), 3);
    EXPECT_EQ(fake_.system.stdout_bytes, old.out);
    EXPECT_FALSE(fake_.system.intercepting);
    EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAIL1.INH"), 0u);
    EXPECT_EQ(fake_.screen.Get(1, 1), (Cell{'#', 0x4F}));
  }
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

TEST_F(ProgramTest, HelpRequestsShowTheUsageScreenAsAnEmptyTailDoes) {
  fake_.keyboard.type_ahead = {BiosKey{'x', 0x2D}};
  ASSERT_EQ(Run("\r"), 0);
  const Text usage_row = fake_.screen.RowText(1);
  const Text usage_prompt_row = fake_.screen.RowText(16);
  ASSERT_EQ(usage_row.substr(0, 10), "[ Trovane ");
  for (const char* tail : {" --help\r", " -h\r", " /?\r"}) {
    SCOPED_TRACE(tail);
    fake_.screen.FillAll(Cell{'#', 0x4F});
    fake_.disk.log.clear();
    fake_.keyboard.type_ahead = {BiosKey{'x', 0x2D}};
    EXPECT_EQ(Run(tail), 0);
    EXPECT_EQ(fake_.screen.RowText(1), usage_row);
    EXPECT_EQ(fake_.screen.RowText(16), usage_prompt_row);
    EXPECT_TRUE(fake_.keyboard.type_ahead.empty());  // it waited for the key
    EXPECT_TRUE(fake_.disk.log.empty());             // and touched no file
    EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAILP.INH"), 0u);
    EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAILH.INH"), 0u);
  }
}

TEST_F(ProgramTest, VersionIsOneLineOnStandardOutputAndNothingElse) {
  for (bool stdout_console : {true, false}) {
    SCOPED_TRACE(stdout_console ? "to the console" : "redirected");
    fake_.system.stdout_console = stdout_console;
    fake_.system.stdout_bytes.clear();
    fake_.system.break_checking = true;
    EXPECT_EQ(Run(" --version\r"), 0);
    EXPECT_EQ(fake_.system.stdout_bytes,
              Text("Trovane ") + TROVANE_VERSION + "\r\n");
    // The screen as it was before the run: not cleared, cursor untouched.
    EXPECT_EQ(fake_.screen.RowText(1), Text(80, '#'));
    EXPECT_EQ(fake_.screen.Get(25, 80), (Cell{'#', 0x4F}));
    EXPECT_EQ(fake_.screen.presents, 0);
    EXPECT_TRUE(fake_.screen.cursor_visible);
    EXPECT_TRUE(fake_.disk.log.empty());
    EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAILN.INH"), 0u);
    EXPECT_EQ(fake_.keyboard.waits, 0);
    EXPECT_FALSE(fake_.system.intercepting);
    EXPECT_TRUE(fake_.system.break_checking);
  }
}

TEST_F(ProgramTest, VersionLineEndsTheWayTheHostEndsLines) {
  fake_.system.line_end = "\n";
  EXPECT_EQ(Run(" --version\r"), 0);
  EXPECT_EQ(fake_.system.stdout_bytes,
            Text("Trovane ") + TROVANE_VERSION + "\n");
}

// Help asked for where standard output is not the screen (a pager, a
// file): the usage text in the host's encoding and line ends, and nothing
// else. The screen stays as it was, no key is waited for or taken, nothing
// of the system's state is changed.
TEST_F(ProgramTest, HelpIntoAFileIsTheUsageTextWithoutAWait) {
  // The usage text, then what BGFAX and MCMAIL must hold.
  const Text usage = HelpText("\n");
  ASSERT_EQ(usage.substr(0, 10), "[ Trovane ");
  ASSERT_EQ(usage.find(UsageText("\n")), 0u);
  ASSERT_NE(usage.find("\nBGFAX names the directory of FAXIN.LOG"), Text::npos);
  ASSERT_NE(usage.find("MCMAIL=C:\\MCMAIL, TROVANE 01"), Text::npos);
  for (const char* tail : {" --help\r", " -h\r", " -?\r", " /?\r"}) {
    SCOPED_TRACE(tail);
    fake_.system.stdout_console = false;
    fake_.system.ascii_host_text = true;
    fake_.system.line_end = "\n";
    fake_.system.stdout_bytes.clear();
    fake_.keyboard.type_ahead = {BiosKey{'x', 0x2D}};
    EXPECT_EQ(Run(tail), 0);
    Text expected = usage;
    for (char& c : expected) {
      if (static_cast<uint8_t>(c) >= 0x80) c = '?';
    }
    EXPECT_EQ(fake_.system.stdout_bytes, expected);
    EXPECT_EQ(fake_.screen.RowText(1), Text(80, '#'));
    EXPECT_EQ(fake_.screen.presents, 0);
    EXPECT_EQ(fake_.keyboard.type_ahead.size(), 1u);
    EXPECT_EQ(fake_.keyboard.waits, 0);
    EXPECT_TRUE(fake_.system.break_checking);
    EXPECT_TRUE(fake_.disk.log.empty());
  }
}

// The usage text is the help screen's 16 rows, line by line.
TEST_F(ProgramTest, UsageTextHoldsTheHelpScreensRows) {
  fake_.keyboard.type_ahead = {BiosKey{'x', 0x2D}};
  ASSERT_EQ(Run(" --help\r"), 0);
  Text rows;
  for (int row = 1; row <= 16; ++row) {
    Text line = fake_.screen.RowText(row);
    // Rows 4 and 15 are empty lines; the prompt is 39 columns long.
    if (row == 4 || row == 15) line.clear();
    if (row == 16) line.resize(39);
    rows += line + "\r\n";
  }
  EXPECT_EQ(UsageText("\r\n"), rows);
}

// Without an argument the usage screen is shown and waited for, whatever
// standard output is; it is the help screen but for row 13, which stays
// the frame's empty row.
TEST_F(ProgramTest, NoArgumentIsTheUsageScreenEvenIntoAFile) {
  fake_.system.stdout_console = false;
  fake_.keyboard.type_ahead = {BiosKey{'x', 0x2D}};
  EXPECT_EQ(Run("\r"), 0);
  EXPECT_EQ(fake_.screen.RowText(1), Text(80, ' '));  // cleared
  EXPECT_TRUE(fake_.keyboard.type_ahead.empty());     // it waited for the key
  Text expected = UsageText("\r\n");
  const Text help_row =
      "[ TROVANE --dry-run 01: what a run would do.  TROVANE --list 01: its "
      "records.  ]";
  const size_t at = expected.find(help_row);
  ASSERT_NE(at, Text::npos);
  expected.replace(at, help_row.size(), "[" + Text(78, ' ') + "]");
  EXPECT_EQ(fake_.system.stdout_bytes, expected);
}

TEST_F(ProgramTest, AnUnknownOptionIsRefusedBeforeAnythingIsTouched) {
  for (const char* tail : {" --verbose\r", " --dry-runn\r", " --frobnicate\r",
                           " 01 --verbose\r"}) {
    SCOPED_TRACE(tail);
    fake_.system.stderr_bytes.clear();
    fake_.system.line_end = "\n";
    EXPECT_EQ(Run(tail), 2);
    const Text option = Text(tail).substr(Text(tail).find("--"));
    EXPECT_EQ(fake_.system.stderr_bytes,
              "trovane: unknown option " + option.substr(0, option.size() - 1) +
                  " (trovane --help shows how to call it)\n");
    EXPECT_TRUE(fake_.system.stdout_bytes.empty());
    EXPECT_EQ(fake_.screen.RowText(1), Text(80, '#'));
    EXPECT_EQ(fake_.screen.presents, 0);
    EXPECT_TRUE(fake_.disk.log.empty());
    EXPECT_EQ(fake_.keyboard.waits, 0);
    EXPECT_FALSE(fake_.system.intercepting);
    EXPECT_TRUE(fake_.system.break_checking);
  }
  // Standard error on the screen gets the line too: nothing else says why.
  fake_.system.stderr_screen = true;
  fake_.system.stderr_bytes.clear();
  EXPECT_EQ(Run(" --help 01\r"), 2);
  EXPECT_EQ(fake_.system.stderr_bytes,
            "trovane: --help stands alone (trovane --help shows how to call "
            "it)\n");
  EXPECT_TRUE(fake_.disk.log.empty());
}

// What the command line takes but the program does not do yet is refused
// as a wrong call is, and nothing is read, written or drawn.
TEST_F(ProgramTest, WhatIsNotBuiltYetIsRefusedBeforeAnythingIsTouched) {
  const struct {
    const char* tail;
    const char* line;
  } cases[] = {
      {" --from hylafax 01\r", "trovane: --from hylafax is not built yet\n"},
      {" --from=mgetty --device ttyS1 01\r",
       "trovane: --from mgetty is not built yet\n"},
  };
  fake_.system.line_end = "\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    fake_.system.stderr_bytes.clear();
    EXPECT_EQ(Run(c.tail), 2);
    EXPECT_EQ(fake_.system.stderr_bytes, c.line);
    EXPECT_TRUE(fake_.system.stdout_bytes.empty());
    EXPECT_EQ(fake_.screen.RowText(1), Text(80, '#'));
    EXPECT_EQ(fake_.screen.presents, 0);
    EXPECT_TRUE(fake_.disk.log.empty());
    EXPECT_FALSE(fake_.system.intercepting);
  }
}

// Options before the task choose the run; BGFAX named as the receiver is
// the run without it.
TEST_F(ProgramTest, OptionsBeforeTheTaskChooseTheRun) {
  fake_.system.stdin_console = false;
  EXPECT_EQ(Run(" --from bgfax 01\r"), 0);
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAIL1.INH"].size(), 202u);
  fake_.system.stdout_console = false;
  EXPECT_EQ(Run(" --from=bgfax --dry-run 01\r"), 0);
  EXPECT_NE(fake_.system.stdout_bytes.find(
                "Dry run: would append record 2 (202 bytes)"),
            Text::npos)
      << fake_.system.stdout_bytes;
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAIL1.INH"].size(), 202u);
}

TEST_F(ProgramTest, DryRunShowsTheSummaryAndWhatItWouldHaveDone) {
  fake_.system.stdin_console = false;
  const Text before = Text(202, 'x');  // not whole records
  ASSERT_EQ(Run(" 01\r"), 0);
  const Text one = fake_.disk.files["C:\\BBS\\MCMAIL1.INH"];
  fake_.disk.log.clear();
  fake_.screen.FillAll(Cell{'#', 0x4F});
  fake_.system.stdout_bytes.clear();
  EXPECT_EQ(Run(" --dry-run 01\r"), 0);
  // The summary as a transfer shows it; the line after the screen, as
  // plain text that the terminal wraps, with what only the transfer's own
  // open meets.
  EXPECT_EQ(fake_.screen.RowText(1, 1, 5), "-----");
  EXPECT_EQ(fake_.screen.RowText(6), Text(80, ' '));
  EXPECT_EQ(fake_.screen.cursor_row, 6);
  EXPECT_EQ(fake_.screen.cursor_col, 1);
  EXPECT_EQ(fake_.system.stdout_bytes,
            "Dry run: would append record 2 (202 bytes) to "
            "C:\\BBS\\MCMAIL1.INH (if no other program holds it then)\r\n");
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAIL1.INH"], one);
  for (const std::string& entry : fake_.disk.log) {
    EXPECT_NE(entry.rfind("write", 0), 0u) << entry;
    EXPECT_EQ(entry.find("create"), std::string::npos) << entry;
    // Opened to read only.
    if (entry.rfind("open C:\\BBS", 0) == 0) {
      EXPECT_EQ(entry.substr(entry.size() - 4, 2), " 0") << entry;
    }
  }
  // A missing file is not made; a file of other bytes has no record number.
  fake_.disk.AddFile("C:\\BBS\\MCMAIL3.INH", before);
  fake_.system.stdout_console = false;
  fake_.system.stdout_bytes.clear();
  EXPECT_EQ(Run(" --dry-run 02\r"), 0);
  EXPECT_NE(fake_.system.stdout_bytes.find(
                "\r\nDry run: would create C:\\BBS\\MCMAIL2.INH with record 1 "
                "(202 bytes)\r\n"),
            Text::npos)
      << fake_.system.stdout_bytes;
  EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAIL2.INH"), 0u);
  fake_.system.stdout_bytes.clear();
  EXPECT_EQ(Run(" --dry-run 3\r"), 0);
  EXPECT_NE(fake_.system.stdout_bytes.find(
                "Dry run: would append 202 bytes at byte 202 of "
                "C:\\BBS\\MCMAIL3.INH, which does not hold whole records"),
            Text::npos);
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAIL3.INH"], before);
  // The line is the host's text, with the host's line end.
  fake_.system.line_end = "\n";
  fake_.system.stdout_console = true;
  fake_.system.stdout_bytes.clear();
  EXPECT_EQ(Run(" --dry-run 3\r"), 0);
  EXPECT_EQ(
      fake_.system.stdout_bytes.substr(fake_.system.stdout_bytes.size() - 15),
      "holds it then)\n");
}

TEST_F(ProgramTest, DryRunFailsAsARealRunFails) {
  fake_.system.stdin_console = false;
  fake_.system.stderr_screen = false;
  // A missing log: 53; a missing Mcmail directory: 76.
  fake_.disk.files.erase("C:\\BGFAX\\FAXIN.LOG");
  EXPECT_EQ(Run(" --dry-run 01\r"), kFileNotFound);
  const Text real_err = fake_.system.stderr_bytes;
  fake_.system.stderr_bytes.clear();
  EXPECT_EQ(Run(" 01\r"), kFileNotFound);
  EXPECT_EQ(fake_.system.stderr_bytes, real_err);
  fake_.disk.AddFile("C:\\BGFAX\\FAXIN.LOG", "first\r\n" + kLastLine + "\r\n");
  fake_.disk.directories.erase("C:\\BBS");
  fake_.system.stderr_bytes.clear();
  fake_.system.stdout_bytes.clear();
  EXPECT_EQ(Run(" --dry-run 01\r"), kPathNotFound);
  const Text dry_out = fake_.system.stdout_bytes;
  const Text dry_err = fake_.system.stderr_bytes;
  fake_.system.stderr_bytes.clear();
  fake_.system.stdout_bytes.clear();
  EXPECT_EQ(Run(" 01\r"), kPathNotFound);
  EXPECT_EQ(fake_.system.stdout_bytes, dry_out);
  EXPECT_EQ(fake_.system.stderr_bytes, dry_err);
}

TEST_F(ProgramTest, ListPrintsOneLinePerRecordAndTouchesNoScreen) {
  fake_.system.stdin_console = false;
  ASSERT_EQ(Run(" 01\r"), 0);
  ASSERT_EQ(Run(" 01\r"), 0);
  fake_.screen.FillAll(Cell{'#', 0x4F});
  fake_.screen.presents = 0;
  fake_.system.stdout_bytes.clear();
  fake_.system.line_end = "\n";
  fake_.disk.log.clear();
  EXPECT_EQ(Run(" --list 01\r"), 0);
  const Text line =
      "  12-21 2026  14:05  3 pgs     SMITHCO-FAX   00:01:23  FAX0042.FAX\n";
  EXPECT_EQ(fake_.system.stdout_bytes, "   1" + line + "   2" + line);
  EXPECT_EQ(fake_.screen.RowText(1), Text(80, '#'));
  EXPECT_EQ(fake_.screen.presents, 0);
  EXPECT_EQ(fake_.system.stderr_bytes, "");
  EXPECT_EQ(fake_.disk.log.front(), "open C:\\BBS\\MCMAIL1.INH 0 2");
  EXPECT_FALSE(fake_.system.intercepting);
}

// Runs whose answer is their output: a short count on standard output (a
// full disk) fails them with 61 and one line on standard error, however
// much of the output got through.
TEST_F(ProgramTest, OutputThatDoesNotArriveFailsTheRunsThatAreTheirOutput) {
  fake_.system.stdin_console = false;
  fake_.system.stdout_console = false;
  fake_.system.stderr_screen = false;
  fake_.system.line_end = "\n";
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Run(" 01\r"), 0);
  const Text file = fake_.disk.files["C:\\BBS\\MCMAIL1.INH"];
  const struct {
    const char* tail;
    size_t room;  // less than the run's output
  } cases[] = {
      {" --list 01\r", 0},    {" --list 01\r", 5},    {" --list 01\r", 2000},
      {" --dry-run 01\r", 0}, {" --dry-run 01\r", 5}, {" --help\r", 0},
      {" --help\r", 5},       {" --version\r", 0},    {" --version\r", 5}};
  for (const auto& [tail, room] : cases) {
    {
      SCOPED_TRACE(std::string(tail) + " room " + std::to_string(room));
      fake_.system.stdout_bytes.clear();
      fake_.system.stderr_bytes.clear();
      fake_.system.stdout_room = room;
      EXPECT_EQ(Run(tail), kDiskFull);
      EXPECT_EQ(fake_.system.stderr_bytes, "trovane: write error: Disk full\n");
      EXPECT_LE(fake_.system.stdout_bytes.size(), room);
    }
  }
  // A failure that is no short count has its own number, and the host's
  // words when it has them.
  fake_.system.stdout_room.reset();
  fake_.system.stdout_error = testing::DosCode(kDosAccessDenied);
  fake_.system.stdout_error.host = 32;
  fake_.system.stderr_bytes.clear();
  EXPECT_EQ(Run(" --list 01\r"), kPathFileAccess);
  EXPECT_EQ(fake_.system.stderr_bytes, "trovane: write error: reason 32\n");
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAIL1.INH"], file);
}

// A transfer whose record is in keeps its exit code when its screen text
// cannot be written: run again, it would put the record in twice.
TEST_F(ProgramTest, ATransferWhoseScreenTextIsLostKeepsItsRecordAndCode) {
  fake_.system.stdin_console = false;
  fake_.system.stdout_console = false;
  fake_.system.stderr_screen = false;
  fake_.system.line_end = "\n";
  fake_.system.stdout_room = 10;
  EXPECT_EQ(Run(" 01\r"), 0);
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAIL1.INH"].size(), 202u);
  EXPECT_EQ(fake_.system.stderr_bytes,
            "trovane: the screen text could not be written (Disk full); the "
            "record was written\n");
}

// Only a transfer goes on once the reader of its output has gone; every
// other run ends as a filter ends.
TEST_F(ProgramTest, OnlyATransferOutlivesTheReaderOfItsOutput) {
  fake_.system.stdin_console = false;
  fake_.system.stdin_bytes = "xxxx";
  const struct {
    const char* tail;
    bool ends;
  } cases[] = {{" 01\r", false},          {" --list 01\r", true},
               {" --dry-run 01\r", true}, {" --help\r", true},
               {" --version\r", true},    {"\r", true}};
  for (const auto& c : cases) {
    fake_.system.closed_output_ends_run = false;
    Run(c.tail);
    EXPECT_EQ(fake_.system.closed_output_ends_run, c.ends) << c.tail;
  }
}

// A listing of any length writes its lines a few KiB at a time while it
// reads: its memory does not grow with the file.
TEST_F(ProgramTest, AListingWritesItsLinesAsItReads) {
  fake_.system.stdin_console = false;
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Run(" 01\r"), 0);
  fake_.system.stdout_bytes.clear();
  fake_.system.stdout_writes = 0;
  fake_.system.line_end = "\n";
  EXPECT_EQ(Run(" --list 01\r"), 0);
  const size_t bytes = fake_.system.stdout_bytes.size();
  EXPECT_GT(bytes, 300u * 60);
  EXPECT_GE(fake_.system.stdout_writes, int(bytes / 5000));
}

TEST_F(ProgramTest, ListOfACutOrForeignOrMissingFileSaysSo) {
  fake_.system.stdin_console = false;
  fake_.system.line_end = "\n";
  ASSERT_EQ(Run(" 01\r"), 0);
  const Text record = fake_.disk.files["C:\\BBS\\MCMAIL1.INH"];
  fake_.disk.AddFile("C:\\BBS\\MCMAIL2.INH", record + record.substr(0, 100));
  fake_.disk.AddFile("C:\\BBS\\MCMAIL3.INH", "ECHO OFF\r\n");
  struct Case {
    Text tail;
    int code;
    size_t lines;
    Text err;
  } cases[] = {
      {" --list 2\r", 1, 1,
       "trovane: task 2: C:\\BBS\\MCMAIL2.INH (from MCMAIL and the task "
       "argument): "
       "the last 100 bytes are not a whole record\n"},
      {" --list 3\r", 1, 0,
       "trovane: task 3: C:\\BBS\\MCMAIL3.INH (from MCMAIL and the task "
       "argument): "
       "not Lastuser records\n"},
      {" --list 4\r", kFileNotFound, 0,
       "trovane: task 4: C:\\BBS\\MCMAIL4.INH (from MCMAIL and the task "
       "argument): "
       "File not found\n"},
  };
  for (const Case& c : cases) {
    fake_.system.stdout_bytes.clear();
    fake_.system.stderr_bytes.clear();
    EXPECT_EQ(Run(c.tail), c.code) << c.tail;
    EXPECT_EQ(std::count(fake_.system.stdout_bytes.begin(),
                         fake_.system.stdout_bytes.end(), '\n'),
              long(c.lines))
        << c.tail;
    EXPECT_EQ(fake_.system.stderr_bytes, c.err);
  }
}

TEST_F(ProgramTest, LookalikesOfHelpAreTasksButNoTaskBeginsWithADash) {
  fake_.system.stdin_console = false;
  EXPECT_EQ(Run(" xh\r"), 0);
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAILH.INH"].size(), 202u);
  // "-H" and "-v" once named tasks H and V; now they are options.
  EXPECT_EQ(Run(" -H\r"), 2);
  EXPECT_EQ(Run(" -v\r"), 0);
  EXPECT_EQ(Run(" -V\r"), 0);
  EXPECT_EQ(Run(" -version\r"), 2);
  EXPECT_EQ(fake_.disk.files["C:\\BBS\\MCMAILH.INH"].size(), 202u);
  EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAILV.INH"), 0u);
  EXPECT_EQ(fake_.disk.files.count("C:\\BBS\\MCMAILN.INH"), 0u);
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

// Redirected, a transfer's screen text is one write; after a failure the
// text written so far comes before the report, and the line naming the file
// on standard error after both, however the two are joined.
TEST_F(ProgramTest, RedirectedTransferWritesItsTextOnce) {
  fake_.system.stdout_console = false;
  EXPECT_EQ(Run(" 01\r"), 0);
  EXPECT_EQ(fake_.system.stdout_writes, 1);
  const Text& out = fake_.system.stdout_bytes;
  EXPECT_EQ(out.substr(0, 5), "-----");
  EXPECT_NE(out.find("SMITHCO-FAX"), Text::npos);
  EXPECT_EQ(out.substr(out.size() - 5), "-----");
}

TEST_F(ProgramTest, RedirectedTextBeforeTheReportAndTheFileLine) {
  fake_.system.stdout_console = false;
  fake_.system.stderr_screen = false;
  fake_.system.environment[2] = "MCMAIL=C:\\NOWHERE";
  EXPECT_EQ(Run(" 01\r"), 76);
  const Text& both = fake_.system.both_bytes;
  const size_t rule = both.find(Text(5, '-'));
  const size_t last_rule = both.rfind(Text(5, '-'));
  const size_t report = both.find("Path not found in module TROVANE ");
  const size_t line = both.find("trovane: ");
  ASSERT_NE(rule, Text::npos);
  ASSERT_NE(report, Text::npos);
  ASSERT_NE(line, Text::npos);
  EXPECT_EQ(rule, 0u);
  EXPECT_LT(last_rule, report);
  EXPECT_LT(report, line);
  EXPECT_EQ(both.substr(0, line), fake_.system.stdout_bytes);
}

// Standard error away from the screen gets one line naming the file the
// run had in hand; the report itself is as before.
struct StderrCase {
  const char* name;
  std::vector<Text> environment;
  bool log_present;
  DosVersion version;
  int code;
  Text report;  // on standard output
  Text line;    // on standard error
};

void PrintTo(const StderrCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramStderrTest : public ProgramTest,
                          public ::testing::WithParamInterface<StderrCase> {};

TEST_P(ProgramStderrTest, NamesTheFileOnStandardError) {
  const StderrCase& c = GetParam();
  fake_.system.stdout_console = false;
  fake_.system.stderr_screen = false;
  fake_.system.environment = c.environment;
  fake_.system.version = c.version;
  fake_.disk.host_root = "/srv";
  if (!c.log_present) fake_.disk.files.erase("C:\\BGFAX\\FAXIN.LOG");
  EXPECT_EQ(Run(" 01\r"), c.code);
  EXPECT_EQ(Reports(fake_.system.stdout_bytes), c.report);
  EXPECT_EQ(fake_.system.stderr_bytes, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramStderrTest,
    ::testing::Values(
        StderrCase{
            "MissingLog",
            {"BGFAX=C:\\BGFAX", "MCMAIL=C:\\BBS"},
            false,
            {5, 0},
            53,
            "File not found in module TROVANE  at address 1000:0012",
            "trovane: task 01: C:\\BGFAX\\FAXIN.LOG (/srv/BGFAX/FAXIN.LOG, "
            "from BGFAX): File not found\r\n"},
        StderrCase{
            "LogPathRefused",
            {"BGFAX=C:\\BG<FAX", "MCMAIL=C:\\BBS"},
            true,
            {5, 0},
            64,
            "Bad file name in module TROVANE  at address 1000:0012",
            "trovane: task 01: C:\\BG<FAX\\FAXIN.LOG (from BGFAX): Bad file "
            "name\r\n"},
        StderrCase{"LastuserDirectoryMissing",
                   {"BGFAX=C:\\BGFAX", "MCMAIL=\\nowhere"},
                   true,
                   {5, 0},
                   76,
                   "Path not found in module TROVANE  at address 1000:00C9",
                   // The host path as the variable spells it: the
                   // spelling goes to the disk with the path.
                   "trovane: task 01: C:\\NOWHERE\\MCMAIL1.INH "
                   "(/srv/nowhere/MCMAIL1.INH, from MCMAIL and the task "
                   "argument): Path not found\r\n"},
        // The log is closed and done with; the Lastuser file is not taken
        // up yet when DOS turns out too old for its sharing mode.
        StderrCase{"NoFileInHand",
                   {"BGFAX=C:\\BGFAX", "MCMAIL=C:\\BBS"},
                   true,
                   {2, 11},
                   73,
                   "Advanced feature unavailable in module TROVANE  at address "
                   "1000:00C9",
                   "trovane: task 01: Advanced feature unavailable\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, StandardErrorOnTheScreenGetsNothing) {
  fake_.system.stdin_console = false;
  fake_.system.stderr_screen = true;
  fake_.disk.files.erase("C:\\BGFAX\\FAXIN.LOG");
  EXPECT_EQ(Run(" 01\r"), 53);
  EXPECT_EQ(fake_.screen.RowText(2, 1, 14), "File not found");
  EXPECT_EQ(fake_.system.stderr_bytes, "");
}

TEST_F(ProgramTest, ASuccessfulRunWritesNothingToStandardError) {
  fake_.system.stderr_screen = false;
  for (const char* tail : {" 01\r", "\r", " --version\r"}) {
    SCOPED_TRACE(tail);
    fake_.keyboard.type_ahead = {BiosKey{'x', 0x2D}};
    EXPECT_EQ(Run(tail), 0);
    EXPECT_EQ(fake_.system.stderr_bytes, "");
  }
}

TEST_F(ProgramTest, EveryReportOfAStopGetsItsLine) {
  // A write fault that persists: the report, then the close step's own
  // report for the same file; standard error names it in both.
  fake_.system.stderr_screen = false;
  fake_.system.stdin_console = false;
  fake_.disk.always[testing::FakeDisk::kWrite] = testing::Critical(0x0A);
  fake_.disk.AddFile("C:\\BBS\\MCMAIL1.INH", "");
  // The log closes; the Lastuser file does not.
  fake_.disk.next[testing::FakeDisk::kClose] = {DosError{},
                                                testing::Critical(0x0A)};
  EXPECT_EQ(Run(" 01\r"), 25);
  const Text line =
      "trovane: task 01: C:\\BBS\\MCMAIL1.INH (from MCMAIL and the task "
      "argument): "
      "Device fault\r\n";
  EXPECT_EQ(fake_.system.stderr_bytes, line + line);
  EXPECT_EQ(fake_.screen.RowText(6, 1, 12), "Device fault");
  EXPECT_EQ(fake_.screen.RowText(8, 1, 12), "Device fault");
}

// The host's own reason for a file failure follows the message on
// standard error; the report keeps the program's own words. A failure of
// the close step after it gets its own reason, or none.
TEST_F(ProgramTest, TheHostsReasonFollowsTheMessageOnStandardError) {
  fake_.system.stdout_console = false;
  fake_.system.stderr_screen = false;
  fake_.system.stdin_console = false;
  fake_.disk.AddFile("C:\\BBS\\MCMAIL1.INH", "");
  DosError held;
  held.code = kDosAccessDenied;
  held.extended = kDosSharingViolation;
  held.host = 11;
  fake_.disk.next[testing::FakeDisk::kOpen] = {DosError{}, held};
  EXPECT_EQ(Run(" 01\r"), 70);
  EXPECT_EQ(Reports(fake_.system.stdout_bytes),
            "Permission denied in module TROVANE  at address 1000:00C9");
  EXPECT_EQ(fake_.system.stderr_bytes,
            "trovane: task 01: C:\\BBS\\MCMAIL1.INH (from MCMAIL and the task "
            "argument): Permission denied (reason 11)\r\n");

  // A write fault with a reason, then a close fault without one.
  fake_.system.stderr_bytes.clear();
  fake_.system.stdout_bytes.clear();
  DosError fault = testing::Critical(0x0A);
  fault.host = 5;
  fake_.disk.next[testing::FakeDisk::kWrite] = {fault};
  fake_.disk.next[testing::FakeDisk::kClose] = {DosError{},
                                                testing::Critical(0x0A)};
  EXPECT_EQ(Run(" 01\r"), 25);
  const Text line =
      "trovane: task 01: C:\\BBS\\MCMAIL1.INH (from MCMAIL and the task "
      "argument): "
      "Device fault";
  EXPECT_EQ(fake_.system.stderr_bytes,
            line + " (reason 5)\r\n" + line + "\r\n");
}

// A full disk whose cut does not shrink the file (DOSBox's FAT drive):
// the file is not as it was, and standard error says so after the report's
// line, with both sizes. On DOS, whose standard error is the console,
// through DOS after the report; on a host whose screen is standard error's
// terminal, not at all (it would land in the picture).
TEST_F(ProgramTest, AFileNotPutBackAsItWasIsToldOnStandardError) {
  struct Case {
    bool stderr_screen;
    bool character_output;
    bool told;
  };
  for (const Case c : {Case{false, false, true}, Case{true, true, true},
                       Case{true, false, false}}) {
    SCOPED_TRACE(std::to_string(c.stderr_screen) +
                 std::to_string(c.character_output));
    fake_.system.stdout_console = false;
    fake_.system.stderr_screen = c.stderr_screen;
    fake_.system.character_output = c.character_output;
    fake_.system.stderr_bytes.clear();
    fake_.disk.AddFile("C:\\BBS\\MCMAIL1.INH", Text(100, 'r'));
    fake_.disk.write_room = 30;
    fake_.disk.truncate_keeps_size = true;
    EXPECT_EQ(Run(" 01\r"), 61);
    const Text file =
        "trovane: task 01: C:\\BBS\\MCMAIL1.INH (from MCMAIL and the task "
        "argument): ";
    const Text uncut =
        file + "not put back as it was: 130 bytes long, was 100\r\n";
    if (!c.told) {
      EXPECT_EQ(fake_.system.stderr_bytes, "");
    } else if (c.stderr_screen) {
      EXPECT_EQ(fake_.system.stderr_bytes, uncut);
    } else {
      EXPECT_EQ(fake_.system.stderr_bytes, file + "Disk full\r\n" + uncut);
    }
  }
}

TEST_F(ProgramTest, TheLineEndsTheWayTheHostEndsLines) {
  fake_.system.stderr_screen = false;
  fake_.system.stdin_console = false;
  fake_.system.line_end = "\n";
  fake_.disk.files.erase("C:\\BGFAX\\FAXIN.LOG");
  EXPECT_EQ(Run(" 01\r"), 53);
  EXPECT_EQ(
      fake_.system.stderr_bytes,
      "trovane: task 01: C:\\BGFAX\\FAXIN.LOG (from BGFAX): File not found\n");
  // The report keeps its DOS line ends.
  EXPECT_EQ(fake_.screen.RowText(2, 1, 14), "File not found");
}

}  // namespace
}  // namespace trovane

namespace trovane {
namespace {

// A disk on which memory runs out as soon as the log is opened.
class ExhaustedDisk : public testing::FakeDisk {
 public:
  DosError Open(const DiskPath&, Access, Sharing, Handle*) override {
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
  OpenFiles files;
  Runtime runtime{platform, console, files};
  system.tail = " 01\r";
  system.stdout_console = false;
  EXPECT_EQ(RunProgram(runtime), 7);
  EXPECT_EQ(system.stdout_bytes,
            "\r\nOut of memory in module TROVANE  at address 1000:0000\r\n");
  EXPECT_TRUE(system.break_checking);
}

}  // namespace
}  // namespace trovane
