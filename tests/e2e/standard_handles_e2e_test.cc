// The real binary started with a standard handle closed, and on a terminal
// that hangs up while it waits: a closed handle is no console, and a
// terminal that is gone ends the usage wait.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "pty_run.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

using std::chrono::milliseconds;

const std::string kPrompt = "Hit any key to return to system";
const std::string kMissingLog =
    "File not found in module TROVANE  at address 1000:0012";
const std::string kRule = std::string(5, '-') + std::string(15, '\xC4') +
                          std::string(40, '\xCD') + std::string(15, '\xC4') +
                          std::string(5, '-');

class ClosedHandleE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { TROVANE_SKIP_WITHOUT_TMUX(); }

  // Runs the script in tmux and waits for its end; no key is typed, so a
  // run that waits for one fails here.
  PaneScreen RunToEnd(const std::string& script, int expected_status) {
    EXPECT_TRUE(tmux_.Start(
        script, {"BGFAX=" + dirs_.bgfax(), "MCMAIL=" + dirs_.mcmail()},
        dirs_.root()));
    EXPECT_TRUE(tmux_.WaitForExit(std::chrono::seconds(3)))
        << "it waits: " << tmux_.Dump();
    EXPECT_EQ(tmux_.ExitStatus(), expected_status) << tmux_.Dump();
    return tmux_.Capture();
  }

  TransferDirs dirs_;
  TmuxSession tmux_;
};

// Standard input closed: a failure is reported on the screen, and no
// prompt waits for a key, as with input from a file.
TEST_F(ClosedHandleE2eTest, ClosedInputGivesTheReportWithoutPrompt) {
  const PaneScreen s = RunToEnd(Trovane({"01"}) + " <&-", 53);
  EXPECT_EQ(s.RowBytes(2, 1, 54), kMissingLog) << tmux_.Dump();
  EXPECT_EQ(s.RowBytes(4), std::string(80, ' ')) << tmux_.Dump();
  EXPECT_EQ(s.cursor_row, 3);
}

// Standard input closed on the usage run: the wait ends at once, as at the
// end of redirected input; the screen itself is still drawn.
TEST_F(ClosedHandleE2eTest, ClosedInputEndsTheUsageWait) {
  const PaneScreen s = RunToEnd(Trovane({}) + " <&-", 0);
  EXPECT_EQ(s.RowBytes(1, 1, 10), "[ Trovane ") << tmux_.Dump();
  EXPECT_EQ(s.cursor_row, 17);
}

// Standard output closed: the screen is cleared and nothing is drawn on
// it, neither the report nor the prompt.
TEST_F(ClosedHandleE2eTest, ClosedOutputDrawsNothingAfterTheClear) {
  ASSERT_TRUE(tmux_.Start("printf 'before'; " + Trovane({"01"}) + " >&-",
                          {"BGFAX=" + dirs_.bgfax()}, dirs_.root()));
  ASSERT_TRUE(tmux_.WaitForExit(std::chrono::seconds(3)))
      << "it waits: " << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 53);
  const PaneScreen s = tmux_.Capture();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(s.RowBytes(row), std::string(80, ' ')) << tmux_.Dump();
  }
}

// Standard output closed on a transfer: no summary drawn, the record
// appended all the same.
TEST_F(ClosedHandleE2eTest, ClosedOutputTransferAppendsTheRecord) {
  dirs_.WriteLog(SampleLog());
  const PaneScreen s = RunToEnd(Trovane({"01"}) + " >&-", 0);
  EXPECT_EQ(s.RowBytes(1), std::string(80, ' ')) << tmux_.Dump();
  EXPECT_EQ(s.RowBytes(5), std::string(80, ' ')) << tmux_.Dump();
  EXPECT_EQ(ReadFile(dirs_.lastuser()), RecordFor(kSampleLine));
}

// Standard error closed: no file of the run becomes handle 2, so nothing
// written there can reach the Lastuser file; the run is as ever.
TEST_F(ClosedHandleE2eTest, ClosedErrorLeavesTheRunAsEver) {
  dirs_.WriteLog(SampleLog());
  const PaneScreen s = RunToEnd(Trovane({"01"}) + " 2>&-", 0);
  EXPECT_EQ(s.RowBytes(1), kRule) << tmux_.Dump();
  EXPECT_EQ(ReadFile(dirs_.lastuser()), RecordFor(kSampleLine));
}

// Every handle closed at once, on the pty directly (no shell in between).
TEST(ClosedHandlePtyTest, AllThreeClosedTransferCompletes) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  PtyProcess run({.args = {"01"},
                  .env = {"BGFAX=" + dirs.bgfax(), "MCMAIL=" + dirs.mcmail(),
                          "TERM=xterm", "LANG=C.UTF-8"},
                  .cwd = dirs.root(),
                  .closed_handles = 7});
  ASSERT_TRUE(run.started());
  const RunResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 0) << end.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()), RecordFor(kSampleLine));
}

// SIGHUP ignored, as under nohup: the usage screen's terminal goes away
// while it waits for a key, and the wait ends as the end of redirected
// input ends it.
TEST(HangUpE2eTest, HangUpEndsTheUsageWait) {
  ScratchDir dir;
  PtyProcess run({.args = {},
                  .env = {"TERM=xterm", "LANG=C.UTF-8"},
                  .cwd = dir.path(),
                  .ignore_hangup = true});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("Press ENTER to continue")) << run.output();
  std::this_thread::sleep_for(milliseconds(200));
  run.HangUp();
  const RunResult end = run.Wait(std::chrono::seconds(3));
  EXPECT_FALSE(end.timed_out) << "still waiting after the hang-up";
  EXPECT_EQ(end.signal, 0) << end.Describe();
  EXPECT_EQ(end.exit_code, 0) << end.Describe();
}

// Without nohup the hang-up's signal ends the run, as it always did.
TEST(HangUpE2eTest, HangUpSignalStillEndsTheRun) {
  ScratchDir dir;
  PtyProcess run(
      {.args = {}, .env = {"TERM=xterm", "LANG=C.UTF-8"}, .cwd = dir.path()});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("Press ENTER to continue")) << run.output();
  run.HangUp();
  const RunResult end = run.Wait(std::chrono::seconds(3));
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.signal, SIGHUP) << end.Describe();
}

}  // namespace
}  // namespace trovane::e2e
