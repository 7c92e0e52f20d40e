// The requests a new user types first, with the real program: --help, -h
// and /? show the usage screen as a run without an argument does, with the
// sysop's checks named in its row 13;
// --version prints one plain line and leaves the terminal alone; an option
// the program does not take is refused; anything else is still a task.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"
#include "usage_lines.h"

namespace trovane::e2e {
namespace {

const std::string kPrompt = UsagePrompt();

// Every cell's glyph and colours, and the cursor, as one comparable text.
std::string Picture(const PaneScreen& s) {
  std::string picture;
  for (int row = 1; row <= s.height; ++row) {
    picture += s.RowBytes(row) + "|";
    for (int col = 1; col <= s.width; ++col) {
      picture += std::to_string(s.At(row, col).PcAttribute()) + ",";
    }
    picture += "\n";
  }
  picture += "cursor " + std::to_string(s.cursor_row) + ":" +
             std::to_string(s.cursor_col) +
             (s.cursor_visible ? " shown" : " hidden");
  return picture;
}

// The usage run for `args` in a terminal: its screen while it waits, and
// after a key, its exit status and what the Mcmail directory then holds.
struct UsageRun {
  std::string waiting;
  std::string after;
  std::optional<int> status;
  size_t mcmail_files = 0;
};

UsageRun RunUsage(const std::vector<std::string>& args) {
  UsageRun result;
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  TmuxSession tmux;
  EXPECT_TRUE(tmux.Start(
      Trovane(args),
      {"BGFAX=" + DosPath(dirs.bgfax()), "MCMAIL=" + DosPath(dirs.mcmail())},
      dirs.mcmail()));
  EXPECT_TRUE(tmux.WaitForText(16, 1, kPrompt)) << tmux.Dump();
  result.waiting = Picture(tmux.Capture());
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  result.status = tmux.ExitStatus();
  result.after = Picture(tmux.Capture());
  for (const auto& entry : std::filesystem::directory_iterator(dirs.mcmail())) {
    (void)entry;
    ++result.mcmail_files;
  }
  return result;
}

// A picture's rows, one text each (the cursor's line last).
std::vector<std::string> Rows(const std::string& picture) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = picture.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(picture.substr(start, end - start));
  }
  rows.push_back(picture.substr(start));
  return rows;
}

// The help screen is the usage screen of a run without an argument, cell
// for cell and with the same cursor, but for row 13: empty in the frame
// there, the two checks named here.
void ExpectUsageScreenButRow13(const std::string& help,
                               const std::string& plain) {
  const std::vector<std::string> help_rows = Rows(help);
  const std::vector<std::string> plain_rows = Rows(plain);
  ASSERT_EQ(help_rows.size(), plain_rows.size());
  for (size_t i = 0; i < help_rows.size(); ++i) {
    if (i == 12) continue;
    EXPECT_EQ(help_rows[i], plain_rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(plain_rows[12].substr(0, 81), UsageLines(false)[12] + "|");
  EXPECT_EQ(help_rows[12].substr(0, 81), UsageLines(true)[12] + "|");
}

TEST(HelpE2eTest, EachSpellingShowsTheUsageScreenOfARunWithoutArgument) {
  TROVANE_SKIP_WITHOUT_TMUX();
  const UsageRun plain = RunUsage({});
  ASSERT_EQ(plain.status, 0);
  ASSERT_NE(plain.waiting.find(kPrompt), std::string::npos);
  for (const char* request : {"--help", "-h", "-?", "/?"}) {
    SCOPED_TRACE(request);
    const UsageRun help = RunUsage({request});
    ExpectUsageScreenButRow13(help.waiting, plain.waiting);
    ExpectUsageScreenButRow13(help.after, plain.after);
    EXPECT_EQ(help.status, 0);
    // No transfer ran: no MCMAILP.INH, MCMAILH.INH or any other file.
    EXPECT_EQ(help.mcmail_files, 0u);
  }
}

TEST(VersionE2eTest, OneLineOnStandardOutputWithoutATerminal) {
  // "-v" and "-V" once wrote a record into MCMAILV.INH, as task V.
  for (const char* request : {"--version", "-v", "-V"}) {
    SCOPED_TRACE(request);
    TransferDirs dirs;
    dirs.WriteLog(SampleLog());
    RunOptions options = dirs.Options();
    options.args = {request};
    const RunResult run = RunTrovane(options);
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(run.out, "Trovane " TROVANE_PROJECT_VERSION "\n");
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex("Trovane [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << run.out;
    EXPECT_EQ(run.err, "");
    // Not task N or V: no MCMAILN.INH, no MCMAILV.INH.
    EXPECT_TRUE(std::filesystem::is_empty(dirs.mcmail()));
  }
}

TEST(VersionE2eTest, InATerminalTheLineJoinsWhatIsThereAndNothingIsCleared) {
  TROVANE_SKIP_WITHOUT_TMUX();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start("printf 'before\\n'; " + Trovane({"--version"}) +
                         "; status=$?; printf 'after %s\\n' $status; "
                         "exit $status"));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0);
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(1, 1, 6), "before");
  EXPECT_EQ(s.RowBytes(2),
            "Trovane " TROVANE_PROJECT_VERSION +
                std::string(
                    80 - 8 - std::string(TROVANE_PROJECT_VERSION).size(), ' '));
  // The line ended as a line does on this terminal: the next output starts
  // at column 1 of the next row.
  EXPECT_EQ(s.RowBytes(3, 1, 7), "after 0");
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_row, 4);
  EXPECT_EQ(s.cursor_col, 1);
  // The terminal's own colours: nothing was drawn in PC colours.
  EXPECT_EQ(s.At(2, 1).PcAttribute(), -1);
}

struct TaskCase {
  const char* name;
  std::string argument;
  std::string file;  // the Lastuser file it names
};

class LookalikeTaskE2eTest : public ::testing::TestWithParam<TaskCase> {};

TEST_P(LookalikeTaskE2eTest, StillNamesItsTask) {
  const TaskCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  RunOptions options = dirs.Options();
  options.args = {c.argument};
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(dirs.mcmail() + "/" + c.file), RecordFor(kSampleLine));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, LookalikeTaskE2eTest,
    ::testing::Values(TaskCase{"XH", "xh", "MCMAILH.INH"},
                      TaskCase{"DashInside", "0-v", "MCMAILV.INH"},
                      TaskCase{"SlashH", "/h", "MCMAILH.INH"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::string line;  // on standard error, without "trovane: " and the LF
};

class RefusedOptionE2eTest : public ::testing::TestWithParam<RefusedCase> {};

// A mistyped option once appended a record to the file its last letter
// named; now it is refused, and nothing is read, written or drawn.
TEST_P(RefusedOptionE2eTest, OneLineOnStandardErrorExitTwoNothingTouched) {
  const RefusedCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const FileStamp log = StampOf(dirs.log());
  RunOptions options = dirs.Options();
  options.args = c.args;
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 2) << run.Describe();
  EXPECT_EQ(run.err,
            "trovane: " + c.line + " (trovane --help shows how to call it)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(dirs.mcmail()));
  EXPECT_EQ(StampOf(dirs.log()), log);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedOptionE2eTest,
    ::testing::Values(
        RefusedCase{"Verbose", {"--verbose"}, "unknown option --verbose"},
        RefusedCase{
            "DryRunMistyped", {"--dry-runn"}, "unknown option --dry-runn"},
        RefusedCase{
            "Frobnicate", {"--frobnicate"}, "unknown option --frobnicate"},
        RefusedCase{"HelpInCapitals", {"--HELP"}, "unknown option --HELP"},
        RefusedCase{
            "AfterTheTask", {"01", "--verbose"}, "unknown option --verbose"},
        RefusedCase{
            "VersionWithATask", {"--version", "1"}, "--version stands alone"},
        // A word that begins with one '-' is an option as well: none of
        // these names task N, H or 1 any more.
        RefusedCase{"DashVersion", {"-version"}, "unknown option -version"},
        RefusedCase{"UpperCaseH", {"-H"}, "unknown option -H"},
        RefusedCase{"DashAlone", {"-"}, "unknown option -"},
        RefusedCase{"NegativeTask", {"-1"}, "unknown option -1"},
        RefusedCase{"DashVAfterTheTask", {"01", "-v"}, "-v stands alone"},
        RefusedCase{"DryRunDashH", {"--dry-run", "-H"}, "unknown option -H"},
        // Options together: one case of each kind of wrong call.
        RefusedCase{"OptionAfterTheTask",
                    {"--dry-run", "01", "--catch-up"},
                    "--catch-up goes before the task"},
        RefusedCase{"ListWithAnother",
                    {"--dry-run", "--list", "01"},
                    "--list stands alone"},
        RefusedCase{"MissingValue", {"--from"}, "--from needs a value"},
        RefusedCase{"UnknownValue",
                    {"--from=fax", "01"},
                    "--from takes bgfax, hylafax or mgetty"},
        RefusedCase{"DeviceWithoutReceiver",
                    {"--device", "ttyS1", "01"},
                    "--device needs --from hylafax or mgetty"},
        RefusedCase{"NoTaskAfterTheOptions",
                    {"--dry-run", "--catch-up"},
                    "--catch-up needs a task"},
        RefusedCase{"ValueOfAFlag",
                    {"--dry-run=yes", "01"},
                    "unknown option --dry-run=yes"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the command line takes but the program does not do yet: refused,
// exit 2, one line, nothing read or written.
class NotBuiltYetE2eTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(NotBuiltYetE2eTest, OneLineOnStandardErrorExitTwoNothingTouched) {
  const RefusedCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const FileStamp log = StampOf(dirs.log());
  RunOptions options = dirs.Options();
  options.args = c.args;
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 2) << run.Describe();
  EXPECT_EQ(run.err, "trovane: " + c.line + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(dirs.mcmail()));
  EXPECT_EQ(StampOf(dirs.log()), log);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, NotBuiltYetE2eTest,
    ::testing::Values(RefusedCase{"Hylafax",
                                  {"--from", "hylafax", "01"},
                                  "--from hylafax is not built yet"},
                      RefusedCase{"MgettyOnADevice",
                                  {"--device=ttyS1", "--from=mgetty", "01"},
                                  "--from mgetty is not built yet"}),
    [](const auto& info) { return std::string(info.param.name); });

// Options before the task, in any order, choose the run the task is for.
TEST(OptionsE2eTest, BgfaxNamedAsTheReceiverIsTheRunWithoutIt) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  RunOptions options = dirs.Options();
  options.args = {"--from", "bgfax", "01"};
  RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  const std::string file = dirs.mcmail() + "/MCMAIL1.INH";
  EXPECT_EQ(ReadFile(file), RecordFor(kSampleLine));
  options.args = {"--from=bgfax", "--dry-run", "01"};
  run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_NE(run.out.find("Dry run: would append record 2"), std::string::npos)
      << run.Describe();
  EXPECT_EQ(ReadFile(file), RecordFor(kSampleLine));
}

}  // namespace
}  // namespace trovane::e2e
