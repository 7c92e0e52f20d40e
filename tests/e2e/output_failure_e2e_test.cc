// Standard output that does not arrive, with the real program: a run that
// is its output (a listing, a dry run, the help text, the version) fails
// with the number of the failure and one line on standard error; a
// transfer whose record is in keeps its exit code; a reader that goes
// away ends a listing as it ends any filter.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "host_tools.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

std::string Records(size_t count) {
  const std::string record = RecordFor(kSampleLine);
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += record;
  return bytes;
}

// The program with its standard output sent somewhere by the shell.
std::vector<std::string> OutputTo(const std::string& redirection) {
  return {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection};
}

struct FullCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const FullCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputToAFullDevice : public ::testing::TestWithParam<FullCase> {};

TEST_P(OutputToAFullDevice, FailsTheRunWithItsNumberAndOneLine) {
  const FullCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  WriteFile(dirs.lastuser(), Records(2000));
  const FileStamp before = StampOf(dirs.lastuser());
  RunOptions options = dirs.Options();
  options.args = c.args;
  options.wrapper = OutputTo(">/dev/full");
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.signal, 0) << run.Describe();
  EXPECT_EQ(run.exit_code, 61) << run.Describe();
  EXPECT_EQ(run.err, "trovane: write error: No space left on device\n");
  EXPECT_TRUE(StampOf(dirs.lastuser()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OutputToAFullDevice,
    ::testing::Values(FullCase{"List", {"--list", "01"}},
                      FullCase{"DryRun", {"--dry-run", "01"}},
                      FullCase{"Help", {"--help"}},
                      FullCase{"Version", {"--version"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file-size limit (ulimit -f) on the file that standard output is: the
// listing stops at the limit and says so, with "Disk full" as its number.
TEST(ListingOutput, AFileSizeLimitFailsTheListing) {
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  WriteFile(dirs.lastuser(), Records(2000));
  RunOptions options = dirs.Options();
  options.args = {"--list", "01"};
  options.wrapper = {ToolPath("prlimit"), "--fsize=4096"};
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.signal, 0) << run.Describe();
  EXPECT_EQ(run.exit_code, 61) << run.err;
  EXPECT_LE(run.out.size(), 4096u);
  EXPECT_EQ(run.err, "trovane: write error: File too large\n");
}

// `| head`: once the reader has what it wants, the listing ends by SIGPIPE
// as any filter would, instead of reading the rest of the file for
// nobody.
TEST(ListingOutput, AReaderThatGoesAwayEndsItAsItEndsAFilter) {
  TransferDirs dirs;
  WriteFile(dirs.lastuser(), Records(20000));
  RunOptions options = dirs.Options();
  options.args = {"--list", "01"};
  options.wrapper = {"/bin/bash", "-c",
                     "\"$0\" \"$@\" | head -n 1 >/dev/null; "
                     "exit ${PIPESTATUS[0]}"};
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 128 + SIGPIPE) << run.Describe();
  EXPECT_EQ(run.err, "");
}

// A closed standard output is the null device: the listing goes nowhere,
// and nothing fails.
TEST(ListingOutput, AClosedStandardOutputTakesEverything) {
  TransferDirs dirs;
  WriteFile(dirs.lastuser(), Records(200));
  RunOptions options = dirs.Options();
  options.args = {"--list", "01"};
  options.wrapper = OutputTo(">&-");
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
}

// A transfer into a full device: its record is in, so its exit code stays
// 0 (a script that ran it again would double the record), and the line on
// standard error says what was lost and that the record was not.
TEST(TransferOutput, LostScreenTextKeepsTheExitCodeOfTheRecordWritten) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  RunOptions options = dirs.Options();
  options.wrapper = OutputTo(">/dev/full");
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(CopiesOf(ReadFile(dirs.lastuser()), RecordFor(kSampleLine)),
            size_t(1));
  EXPECT_EQ(run.err,
            "trovane: the screen text could not be written (No space left on "
            "device); the record was written\n");
}

}  // namespace
}  // namespace trovane::e2e
