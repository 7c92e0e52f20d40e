// The line a failed run writes to standard error, with the real program:
// it names the file (its DOS path, its host path) and where the path came
// from, when standard error is not the terminal that shows the screen. The
// report on standard output stays as it is; a run that succeeds writes
// nothing to standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

TEST(DiagnosticE2eTest, MissingLogNamesItAndItsVariable) {
  TransferDirs dirs;
  const RunResult run = RunTrovane(dirs.Options());
  EXPECT_EQ(run.exit_code, 53) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{"File not found"});
  EXPECT_EQ(run.err, FailureLineFor(dirs.log(), "BGFAX", "File not found"));
}

TEST(DiagnosticE2eTest, TheHostPathIsTheFileAsFoundWhateverItsCase) {
  TransferDirs dirs;
  // One line only: the log is found (as faxin.log) and then falls short.
  WriteFile(dirs.bgfax() + "/faxin.log", kSampleLine + "\r\n");
  const RunResult run = RunTrovane(dirs.Options());
  EXPECT_EQ(run.exit_code, 62) << run.Describe();
  std::string dos = DosPath(dirs.log());
  for (char& c : dos) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(run.err, "trovane: task 01: " + dos + " (" + dirs.bgfax() +
                         "/faxin.log, from BGFAX): Input past end of file\n");
}

// A log that is a directory: the report says what DOS says, standard
// error adds the system's reason.
TEST(DiagnosticE2eTest, ADirectoryForTheLogSaysSo) {
  TransferDirs dirs;
  std::filesystem::create_directory(dirs.log());
  const RunResult run = RunTrovane(dirs.Options());
  ASSERT_EQ(Reports(run.out).size(), 1u) << run.Describe();
  const std::string message = Reports(run.out)[0];
  EXPECT_EQ(run.err,
            FailureLineFor(dirs.log(), "BGFAX", message + " (Is a directory)"))
      << run.Describe();
}

TEST(DiagnosticE2eTest, LastuserFileNamesMcmailAndTheTask) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  RunOptions options = dirs.Options();
  const std::string missing = dirs.root() + "/gone";
  options.env[1] = "MCMAIL=" + DosPath(missing);
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 76) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Path not found"});
  // The missing directory is named as the variable spells it.
  EXPECT_EQ(run.err, FailureLineFor(missing + "/MCMAIL1.INH", kFromMcmail,
                                    "Path not found"));
}

// The host path on the line keeps the variable's spelling: a folder that
// is not there is named as the variable spells it (not as the upper-case
// DOS name, which reads as if the program had looked for that), and one
// that is there as it is on the disk.
struct SpellingCase {
  const char* name;
  std::string bgfax;  // BGFAX, below the scratch root, in host form
  int code;
  std::string host;  // the log's host path on the line, below the root
  const char* message;
};

void PrintTo(const SpellingCase& c, std::ostream* os) {
  *os << c.name;
}

class HostPathSpellingTest : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(HostPathSpellingTest, TheLineNamesTheFileAsSpelledOrFound) {
  const SpellingCase& c = GetParam();
  TransferDirs dirs;
  std::filesystem::create_directories(dirs.root() + "/Fax/InBox");
  RunOptions options = dirs.Options();
  options.env[0] = "BGFAX=" + dirs.root() + c.bgfax;
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, c.code) << run.Describe();
  EXPECT_EQ(run.err, FailureLineFor(dirs.root() + c.host, "BGFAX", c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostPathSpellingTest,
    ::testing::Values(SpellingCase{"MissingFolder", "/x/Nope", 76,
                                   "/x/Nope/FAXIN.LOG", "Path not found"},
                      SpellingCase{"MissingFolderInAFolderThere", "/fax/Nope",
                                   76, "/Fax/Nope/FAXIN.LOG", "Path not found"},
                      SpellingCase{"MissingFileInAMixedCaseFolder",
                                   "/fax/inbox", 53, "/Fax/InBox/FAXIN.LOG",
                                   "File not found"},
                      SpellingCase{"TrailingSlash", "/x/Nope/", 76,
                                   "/x/Nope/FAXIN.LOG", "Path not found"},
                      SpellingCase{"TrailingSlashOnAFolderThere", "/FAX/INBOX/",
                                   53, "/Fax/InBox/FAXIN.LOG",
                                   "File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dry run names the Lastuser file it would make by its host path too:
// the folder as it is on the disk, whatever case MCMAIL gives it.
TEST(DiagnosticE2eTest, TheDryRunNamesTheNewFileInTheFolderFound) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  std::filesystem::create_directories(dirs.root() + "/Mail/McMail");
  RunOptions options = dirs.Options();
  options.env[1] = "MCMAIL=" + dirs.root() + "/mail/MCMAIL";
  options.args = {"--dry-run", "01"};
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_NE(run.out.find(dirs.root() + "/Mail/McMail/MCMAIL1.INH"),
            std::string::npos)
      << run.Describe();
}

TEST(DiagnosticE2eTest, APathRefusedBeforeItWasPreparedIsNamedAsGiven) {
  TransferDirs dirs;
  RunOptions options = dirs.Options();
  options.env[0] = "BGFAX=C:\\fax;old\x1b";
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 64) << run.Describe();
  EXPECT_EQ(
      run.err,
      "trovane: task 01: C:\\fax;old<1B>\\FAXIN.LOG (from BGFAX): Bad file "
      "name\n");
}

// Several lines' events write to one log of failures: each line there
// names the task whose fax it was, for the log as for the Lastuser file.
TEST(DiagnosticE2eTest, TheLineNamesTheTask) {
  TransferDirs dirs;
  for (const char* task : {"01", "2", "X3"}) {
    RunOptions options = dirs.Options();
    options.args = {task};
    const RunResult no_log = RunTrovane(options);
    EXPECT_EQ(no_log.exit_code, 53) << no_log.Describe();
    EXPECT_EQ(no_log.err,
              FailureLineFor(dirs.log(), "BGFAX", "File not found", task));
  }
  dirs.WriteLog(SampleLog());
  RunOptions options = dirs.Options();
  options.args = {"--list", "7"};
  const RunResult listed = RunTrovane(options);
  EXPECT_EQ(listed.exit_code, 53) << listed.Describe();
  EXPECT_EQ(listed.err, FailureLineFor(dirs.mcmail() + "/MCMAIL7.INH",
                                       kFromMcmail, "File not found", "7"));
}

TEST(DiagnosticE2eTest, ASuccessfulRunWritesNothingThere) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const RunResult run = RunTrovane(dirs.Options());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(dirs.lastuser()), RecordFor(kSampleLine));
}

// In a terminal: with standard error on the screen's own terminal the
// report is all there is; sent to a file, the file gets the line and the
// screen is as before.
TEST(DiagnosticE2eTest, OnTheScreensTerminalOnlyTheReportShows) {
  TROVANE_SKIP_WITHOUT_TMUX();
  for (bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "standard error to a file" : "on the terminal");
    TransferDirs dirs;
    const std::string err_file = dirs.root() + "/err";
    TmuxSession tmux;
    ASSERT_TRUE(tmux.Start(
        Trovane({"01"}) + (to_file ? " 2>" + ShellQuote(err_file) : ""),
        {"BGFAX=" + DosPath(dirs.bgfax()),
         "MCMAIL=" + DosPath(dirs.mcmail())}));
    ASSERT_TRUE(tmux.WaitForText(4, 1, "Hit any key to return to system"))
        << tmux.Dump();
    // Past the pause in which keys are thrown away.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
    EXPECT_EQ(tmux.ExitStatus(), 53);
    const PaneScreen s = tmux.Capture();
    EXPECT_EQ(s.RowBytes(2, 1, 54),
              "File not found in module TROVANE  at address 1000:0012");
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(s.RowBytes(row).find("trovane:"), std::string::npos)
          << "row " << row << "\n"
          << tmux.Dump();
    }
    if (to_file) {
      EXPECT_EQ(ReadFile(err_file),
                FailureLineFor(dirs.log(), "BGFAX", "File not found"));
    }
  }
}

}  // namespace
}  // namespace trovane::e2e
