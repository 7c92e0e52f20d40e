// The failure report in a real terminal: where it stands, the key prompt
// and when it is left out, the exit code, and the terminal given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "tmux_harness.h"

namespace trovane::e2e {
namespace {

const std::string kPrompt = "Hit any key to return to system";
const std::string kMissingLog =
    "File not found in module TROVANE  at address 1000:0012";

class FatalStopE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { TROVANE_SKIP_WITHOUT_TMUX(); }

  std::vector<std::string> Env() const {
    return {"BGFAX=" + dir_.path(), "MCMAIL=" + dir_.path()};
  }

  void WriteLog() {
    WriteFile(dir_.File("FAXIN.LOG"),
              "first\r\n12-21 14:05      3 pages        SMITHCO\r\n");
  }

  // The program is still waiting a while after its screen settled.
  void ExpectStillWaiting() {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(tmux_.ExitStatus().has_value()) << tmux_.Dump();
  }

  ScratchDir dir_;
  TmuxSession tmux_;
};

TEST_F(FatalStopE2eTest, MissingLogReportPromptAndKey) {
  ASSERT_TRUE(tmux_.Start(Trovane({"01"}), Env(), dir_.path()));
  ASSERT_TRUE(tmux_.WaitForText(4, 1, kPrompt)) << tmux_.Dump();
  ExpectStillWaiting();
  PaneScreen s = tmux_.Capture();
  EXPECT_EQ(s.RowBytes(1), std::string(80, ' '));
  EXPECT_EQ(s.RowBytes(2), kMissingLog + std::string(80 - 54, ' '));
  EXPECT_EQ(s.RowBytes(3), std::string(80, ' '));
  // The report keeps the colours of the cleared cells it is written over.
  EXPECT_EQ(s.At(2, 1).PcAttribute(), 0x07);
  EXPECT_FALSE(s.cursor_visible);
  tmux_.SendKeys({"x"});
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 53);
  s = tmux_.Capture();
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_row, 5);
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(s.RowBytes(5), std::string(80, ' '));  // the key is not echoed
}

TEST_F(FatalStopE2eTest, KeysTypedBeforeThePromptDoNotEndIt) {
  // The keys wait in the terminal before the program even starts.
  ASSERT_TRUE(tmux_.Start("sleep 0.5; " + Trovane({"01"}), Env(), dir_.path()));
  tmux_.SendKeys({"a", "b", "Enter"});
  ASSERT_TRUE(tmux_.WaitForText(4, 1, kPrompt)) << tmux_.Dump();
  ExpectStillWaiting();
  tmux_.SendKeys({"Enter"});
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 53);
}

TEST_F(FatalStopE2eTest, FailureAfterSummaryReportsBelowTheClosingRule) {
  WriteLog();
  std::vector<std::string> env = {"BGFAX=" + dir_.path(),
                                  "MCMAIL=" + dir_.path() + "/nowhere"};
  ASSERT_TRUE(tmux_.Start(Trovane({"01"}), env, dir_.path()));
  ASSERT_TRUE(tmux_.WaitForText(8, 1, kPrompt)) << tmux_.Dump();
  PaneScreen s = tmux_.Capture();
  EXPECT_EQ(s.RowBytes(5, 1, 5), "-----");
  EXPECT_EQ(s.RowBytes(6, 1, 54),
            "Path not found in module TROVANE  at address 1000:00C9");
  EXPECT_EQ(s.RowBytes(7), std::string(80, ' '));
  ExpectStillWaiting();  // a key during the pause would be discarded
  tmux_.SendKeys({"Enter"});
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 76);
  EXPECT_EQ(tmux_.Capture().cursor_row, 9);
}

TEST_F(FatalStopE2eTest, RedirectedOutputHoldsTheReportAndNothingWaits) {
  ASSERT_TRUE(tmux_.Start(Trovane({"01"}) + " > out", Env(), dir_.path()));
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 53);
  EXPECT_EQ(ReadFile(dir_.File("out")), "\r\n" + kMissingLog + "\r\n");
  // The screen was still cleared, and shows no report.
  const PaneScreen s = tmux_.Capture();
  EXPECT_EQ(s.RowBytes(2), std::string(80, ' '));
  EXPECT_EQ(s.At(25, 80).PcAttribute(), 0x07);
}

TEST_F(FatalStopE2eTest, RedirectedInputShowsTheReportWithoutPrompt) {
  ASSERT_TRUE(
      tmux_.Start(Trovane({"01"}) + " < /dev/null", Env(), dir_.path()));
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 53);
  const PaneScreen s = tmux_.Capture();
  EXPECT_EQ(s.RowBytes(2, 1, 54), kMissingLog);
  EXPECT_EQ(s.RowBytes(4), std::string(80, ' '));
  EXPECT_EQ(s.cursor_row, 3);
}

TEST_F(FatalStopE2eTest, TerminalSettingsTheSameAfterAFailure) {
  ASSERT_TRUE(
      tmux_.Start("stty -g > before; " + Trovane({"01"}) + "; stty -g > after",
                  Env(), dir_.path()));
  ASSERT_TRUE(tmux_.WaitForText(4, 1, kPrompt)) << tmux_.Dump();
  ExpectStillWaiting();
  tmux_.SendKeys({"Enter"});
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  const std::string before = ReadFile(dir_.File("before"));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ReadFile(dir_.File("after")), before);
}

TEST_F(FatalStopE2eTest, SigtermDuringThePromptPutsTheTerminalBack) {
  ASSERT_TRUE(tmux_.Start("stty -g > before; sh -c 'echo $$ > pid; exec " +
                              std::string(TROVANE_BINARY) +
                              " 01'; echo $? > died; " + "stty -g > after",
                          Env(), dir_.path()));
  ASSERT_TRUE(tmux_.WaitForText(4, 1, kPrompt)) << tmux_.Dump();
  const int pid = std::atoi(ReadFile(dir_.File("pid")).c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  EXPECT_EQ(ReadFile(dir_.File("died")), "143\n");  // 128 + SIGTERM
  EXPECT_EQ(ReadFile(dir_.File("after")), ReadFile(dir_.File("before")));
  EXPECT_TRUE(tmux_.Capture().cursor_visible);
}

// Any signal that would end the run gives the terminal back first and
// ends the run by the same signal; the Ctrl-Break keys' signals, SIGINT
// and SIGQUIT, are ignored for the run. The terminal's settings afterwards
// (stty -a on the pane's terminal) are those it had before.
struct SignalCase {
  const char* name;
  int signal_number;
  bool ends_the_run;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalDuringThePrompt : public FatalStopE2eTest,
                              public ::testing::WithParamInterface<SignalCase> {
};

TEST_P(SignalDuringThePrompt, GivesTheTerminalBack) {
  const SignalCase& c = GetParam();
  ASSERT_TRUE(tmux_.Start("stty -a > before; sh -c 'echo $$ > pid; exec " +
                              std::string(TROVANE_BINARY) +
                              " 01'; echo $? > died; stty -a > after",
                          Env(), dir_.path()));
  ASSERT_TRUE(tmux_.WaitForText(4, 1, kPrompt)) << tmux_.Dump();
  const int pid = std::atoi(ReadFile(dir_.File("pid")).c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, c.signal_number), 0);
  if (!c.ends_the_run) {
    ExpectStillWaiting();
    tmux_.SendKeys({"x"});
  }
  ASSERT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
  const int died = std::atoi(ReadFile(dir_.File("died")).c_str());
  EXPECT_EQ(died, c.ends_the_run ? 128 + c.signal_number : 53);
  const std::string before = ReadFile(dir_.File("before"));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ReadFile(dir_.File("after")), before);
  EXPECT_TRUE(tmux_.Capture().cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringThePrompt,
    ::testing::Values(
        SignalCase{"Term", SIGTERM, true}, SignalCase{"Hup", SIGHUP, true},
        SignalCase{"Alrm", SIGALRM, true}, SignalCase{"Usr1", SIGUSR1, true},
        SignalCase{"Usr2", SIGUSR2, true},
        SignalCase{"Vtalrm", SIGVTALRM, true},
        SignalCase{"Prof", SIGPROF, true}, SignalCase{"Xcpu", SIGXCPU, true},
        SignalCase{"Rtmin", SIGRTMIN, true}, SignalCase{"Int", SIGINT, false},
        SignalCase{"Quit", SIGQUIT, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane::e2e
