// --dry-run and --list of the DOS build in DOSBox: the dry run leaves the
// Lastuser file as it was, byte for byte and time for time, and fails as a
// transfer fails; the listing reads the files the DOS program made, as the
// native build lists them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../e2e/run_binary.h"
#include "../e2e/tmux_harness.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

using e2e::RunOptions;
using e2e::RunResult;

class DosDryRunListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DosBoxAvailable({"TROVANE.EXE", "SCRDUMP.EXE"})) {
      GTEST_SKIP() << "DOS build tests skipped: "
                   << DosBoxMissing({"TROVANE.EXE", "SCRDUMP.EXE"});
    }
  }
};

void Append(std::vector<std::string>& batch, const std::string& line,
            const std::string& level_file) {
  batch.push_back(line);
  for (const std::string& l : ErrorLevelTo(level_file)) batch.push_back(l);
}

// A file's modification time on the host, to the nanosecond.
std::string Modified(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return "none";
  return std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

std::string WithoutCarriageReturns(std::string text) {
  std::string plain;
  for (char c : text) {
    if (c != '\r') plain += c;
  }
  return plain;
}

TEST_F(DosDryRunListTest, DryRunChangesNothingAndListReadsTheProgramsFiles) {
  const std::string log =
      e2e::ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
  DosMachine dos;
  dos.Install({"TROVANE.EXE", "SCRDUMP.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG", log);
  dos.MakeDirectory("MC");
  dos.MakeDirectory("NOLOG");  // a directory without the log
  // The DOS program makes the file: two transfers.
  ASSERT_TRUE(dos.Run({"SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\MC",
                       "TROVANE 01>NUL", "TROVANE 01>NUL"})
                  .finished);
  const std::optional<std::string> made = dos.Get("MC\\MCMAIL1.INH");
  ASSERT_TRUE(made.has_value());
  ASSERT_EQ(made->size(), 404u);
  // Old times, so that a write would show.
  const std::string host_file = dos.drive_c() + "/MC/MCMAIL1.INH";
  const std::string host_log = dos.drive_c() + "/BGFAX/FAXIN.LOG";
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host_file.c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, host_log.c_str(), old, 0), 0);
  const std::string file_time = Modified(host_file);
  const std::string log_time = Modified(host_log);
  // Part files for the listing: with an end-of-file mark, cut in a record.
  dos.Put("MC\\MCMAIL2.INH", *made + "\x1A");
  dos.Put("MC\\MCMAIL3.INH", made->substr(0, 300));

  std::vector<std::string> batch = {"SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\MC"};
  Append(batch, "TROVANE --dry-run 01>DRY.TXT", "DEL.TXT");
  Append(batch, "TROVANE --dry-run 04>NEW.TXT", "NEL.TXT");
  Append(batch, "TROVANE --list 01>LIST1.TXT", "L1.TXT");
  Append(batch, "TROVANE --list 02>LIST2.TXT", "L2.TXT");
  batch.push_back("CLS");
  Append(batch, "TROVANE --list 03>LIST3.TXT", "L3.TXT");
  batch.push_back("SCRDUMP CUT.BIN");
  Append(batch, "TROVANE --list 05>LIST5.TXT", "L5.TXT");
  // An option the program does not know: refused, nothing written.
  Append(batch, "TROVANE --verbose>REFUSED.TXT", "REL.TXT");
  // The failures of a real run: a missing Mcmail directory, a missing log.
  batch.push_back("SET MCMAIL=C:\\NOTHERE");
  Append(batch, "TROVANE --dry-run 01>DRYMISS.TXT", "DMEL.TXT");
  Append(batch, "TROVANE 01>REALMISS.TXT", "RMEL.TXT");
  batch.push_back("SET MCMAIL=C:\\MC");
  batch.push_back("SET BGFAX=C:\\NOLOG");
  Append(batch, "TROVANE --dry-run 01>DRYNOLOG.TXT", "DLEL.TXT");
  Append(batch, "TROVANE 01>RLNOLOG.TXT", "RLEL.TXT");
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(60)).finished);

  // The dry run: the summary and its line; nothing changed.
  EXPECT_EQ(dos.Get("DEL.TXT"), std::optional<std::string>("0\r\n"));
  const std::string dry = dos.Get("DRY.TXT").value_or("");
  const std::string line =
      "\r\nDry run: would append record 3 (202 bytes) to "
      "C:\\MC\\MCMAIL1.INH (if no other program holds it then)\r\n";
  ASSERT_GE(dry.size(), line.size());
  EXPECT_EQ(dry.substr(dry.size() - line.size()), line) << dry;
  EXPECT_NE(dry.find("FAX0236.FAX"), std::string::npos);
  EXPECT_EQ(dos.Get("MC\\MCMAIL1.INH"), made);
  EXPECT_EQ(Modified(host_file), file_time);
  EXPECT_EQ(Modified(host_log), log_time);
  EXPECT_EQ(dos.Get("NEL.TXT"), std::optional<std::string>("0\r\n"));
  const std::string created = dos.Get("NEW.TXT").value_or("");
  EXPECT_NE(created.find("\r\nDry run: would create C:\\MC\\MCMAIL4.INH with "
                         "record 1 (202 bytes)\r\n"),
            std::string::npos)
      << created;
  EXPECT_FALSE(dos.Get("MC\\MCMAIL4.INH").has_value());
  EXPECT_FALSE(dos.Get("NOTHERE\\MCMAIL1.INH").has_value());
  // Failures as a real run's: the same report, the same exit code.
  EXPECT_EQ(dos.Get("DMEL.TXT"), std::optional<std::string>("76\r\n"));
  EXPECT_EQ(dos.Get("RMEL.TXT"), std::optional<std::string>("76\r\n"));
  EXPECT_EQ(dos.Get("DRYMISS.TXT"), dos.Get("REALMISS.TXT"));
  EXPECT_EQ(dos.Get("DLEL.TXT"), std::optional<std::string>("53\r\n"));
  EXPECT_EQ(dos.Get("RLEL.TXT"), std::optional<std::string>("53\r\n"));
  EXPECT_EQ(dos.Get("DRYNOLOG.TXT"), dos.Get("RLNOLOG.TXT"));

  EXPECT_EQ(dos.Get("REL.TXT"), std::optional<std::string>("2\r\n"));
  EXPECT_EQ(dos.Get("REFUSED.TXT"), std::optional<std::string>(""));
  EXPECT_FALSE(dos.Get("MC\\MCMAILE.INH").has_value());

  // The listing: the native build's lines for the same bytes, CR LF.
  e2e::ScratchDir native;
  e2e::WriteFile(native.File("MCMAIL1.INH"), *made);
  const RunResult listed = e2e::RunTrovane(
      RunOptions{.args = {"--list", "01"},
                 .env = {"MCMAIL=" + e2e::DosPath(native.path()), "LANG=C"}});
  ASSERT_EQ(listed.exit_code, 0) << listed.Describe();
  ASSERT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);
  EXPECT_EQ(dos.Get("L1.TXT"), std::optional<std::string>("0\r\n"));
  const std::string list1 = dos.Get("LIST1.TXT").value_or("");
  EXPECT_EQ(WithoutCarriageReturns(list1), listed.out);
  EXPECT_EQ(std::count(list1.begin(), list1.end(), '\r'), 2);
  EXPECT_EQ(dos.Get("L2.TXT"), std::optional<std::string>("0\r\n"));
  EXPECT_EQ(dos.Get("LIST2.TXT"), std::optional(list1));
  // Cut in the second record: the first one, then the line on handle 2,
  // the screen here.
  EXPECT_EQ(dos.Get("L3.TXT"), std::optional<std::string>("1\r\n"));
  EXPECT_EQ(dos.Get("LIST3.TXT"),
            std::optional(list1.substr(0, list1.find('\n') + 1)));
  auto screen = ParseScreenDump(dos.Get("CUT.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += screen->RowText(row);
  EXPECT_NE(shown.find("trovane: task 03: C:\\MC\\MCMAIL3.INH (from MCMAIL "),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("the last 98 bytes are not a whole record"),
            std::string::npos)
      << shown;
  // None: the usual failure, nothing listed.
  EXPECT_EQ(dos.Get("L5.TXT"), std::optional<std::string>("53\r\n"));
  EXPECT_EQ(dos.Get("LIST5.TXT"), std::optional<std::string>(""));
}

// On the screen the line stands below the frame, from row 6, and the
// cursor is left at the start of the row after it.
TEST_F(DosDryRunListTest, OnTheScreenTheLineStandsBelowTheFrame) {
  const std::string log =
      e2e::ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
  DosMachine dos;
  dos.Install({"TROVANE.EXE", "SCRDUMP.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG", log);
  dos.MakeDirectory("MC");
  ASSERT_TRUE(
      dos.Run({"SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\MC", "TROVANE 01>NUL",
               "TROVANE --dry-run 01", "SCRDUMP D.BIN"})
          .finished);
  auto screen = ParseScreenDump(dos.Get("D.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->RowText(1).substr(0, 5), "-----");
  EXPECT_EQ(screen->RowText(5).substr(0, 5), "-----");
  // One line, on as many rows as it takes.
  const std::string line =
      "Dry run: would append record 2 (202 bytes) to C:\\MC\\MCMAIL1.INH (if "
      "no other program holds it then)";
  ASSERT_GT(line.size(), 80u);
  EXPECT_EQ(screen->RowText(6), line.substr(0, 80));
  EXPECT_EQ(screen->RowText(7),
            line.substr(80) + std::string(160 - line.size(), ' '));
  EXPECT_EQ(screen->cursor_row, 8);
  EXPECT_EQ(screen->cursor_col, 1);
  EXPECT_EQ(dos.Get("MC\\MCMAIL1.INH").value_or("").size(), 202u);
}

}  // namespace
}  // namespace trovane::dos_test
