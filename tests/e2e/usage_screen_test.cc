// The usage run in a real terminal: the screen as a person sees it, the
// key wait, and the terminal handed back as it was found.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "tmux_harness.h"
#include "usage_lines.h"

namespace trovane::e2e {
namespace {

using std::chrono::milliseconds;

const std::string kPrompt = UsagePrompt();

class UsageScreenE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { TROVANE_SKIP_WITHOUT_TMUX(); }
  // Starts the usage run and waits until its prompt shows.
  void StartAndWait(const std::string& script) {
    ASSERT_TRUE(tmux_.Start(script, {}, dir_.path()));
    ASSERT_TRUE(tmux_.WaitForText(16, 1, kPrompt)) << tmux_.Dump();
  }
  // The wait has not ended: the program still runs and shows its prompt.
  void ExpectStillWaiting() {
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_FALSE(tmux_.ExitStatus().has_value()) << tmux_.Dump();
  }
  ScratchDir dir_;
  TmuxSession tmux_;
};

// Without an argument, and on a request for help in a terminal: the same
// screen but for row 13.
class UsageScreenFormE2eTest
    : public UsageScreenE2eTest,
      public ::testing::WithParamInterface<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(Requests, UsageScreenFormE2eTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--help"},
                                           std::vector<std::string>{"-h"},
                                           std::vector<std::string>{"/?"}));

TEST_P(UsageScreenFormE2eTest, ScreenAsAPersonSeesIt) {
  StartAndWait(Trovane(GetParam()));
  const PaneScreen s = tmux_.Capture();
  const std::vector<std::string> lines = UsageLines(!GetParam().empty());
  for (int row = 1; row <= 25; ++row) {
    const std::string line = row <= 16 ? lines[row - 1] : "";
    const int length = static_cast<int>(line.size());
    EXPECT_EQ(s.RowBytes(row), line + std::string(80 - line.size(), ' '))
        << "row " << row;
    const int attr = row <= 3 ? 0x1E : row <= 14 ? 0x1F : 0x0F;
    for (int col = 1; col <= 80; ++col) {
      // Outside the text: the cleared screen, light grey on black.
      EXPECT_EQ(s.At(row, col).PcAttribute(), col <= length ? attr : 0x07)
          << "row " << row << " col " << col;
      EXPECT_FALSE(s.At(row, col).blink);
    }
  }
  // The glyphs as pictures of code page 437.
  EXPECT_EQ(s.At(1, 11).glyph, "\xE2\x94\x80");  // C4h ─
  EXPECT_EQ(s.At(5, 9).glyph, "\xE2\x95\x90");   // CDh ═
  EXPECT_EQ(s.At(10, 9).glyph, "\xC2\xAB");      // AEh «
  EXPECT_EQ(s.At(10, 12).glyph, "\xC2\xBB");     // AFh »
  // No cursor shows while the program waits.
  EXPECT_FALSE(s.cursor_visible);

  tmux_.SendKeys({"Enter"});
  ASSERT_TRUE(tmux_.WaitForExit());
  EXPECT_EQ(tmux_.ExitStatus(), 0);
  const PaneScreen after = tmux_.Capture();
  // The picture stays; the cursor shows at column 1 below the prompt.
  EXPECT_EQ(after.RowBytes(16, 1, 39), kPrompt);
  EXPECT_EQ(after.RowBytes(1), lines[0]);
  EXPECT_TRUE(after.cursor_visible);
  EXPECT_EQ(after.cursor_row, 17);
  EXPECT_EQ(after.cursor_col, 1);
}

// Each of these keys ends the wait.
class UsageKeyTest : public UsageScreenE2eTest,
                     public ::testing::WithParamInterface<const char*> {};

TEST_P(UsageKeyTest, KeyEndsTheWait) {
  StartAndWait(Trovane({}));
  tmux_.SendKeys({GetParam()});
  ASSERT_TRUE(tmux_.WaitForExit(milliseconds(3000))) << GetParam();
  EXPECT_EQ(tmux_.ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, UsageKeyTest,
                         ::testing::Values("Enter", "x", "F1", "Up", "F12",
                                           "Escape", "C-c", "M-a", "BSpace",
                                           "NPage", "S-F3"));

TEST_F(UsageScreenE2eTest, SequenceNoKeySendsDoesNotEndTheWait) {
  StartAndWait(Trovane({}));
  tmux_.SendBytes("\x1b[99~");  // CSI with an unassigned key number
  ExpectStillWaiting();
  tmux_.SendBytes("\xE2\x82\xAC");  // the euro sign: not in code page 437
  ExpectStillWaiting();
  tmux_.SendKeys({"Down"});
  ASSERT_TRUE(tmux_.WaitForExit());
  EXPECT_EQ(tmux_.ExitStatus(), 0);
}

TEST_F(UsageScreenE2eTest, KeyTypedBeforeTheScreenEndsTheWaitAtOnce) {
  // The program starts only once the key has reached the terminal (its
  // echo shows while the shell waits).
  ASSERT_TRUE(
      tmux_.Start("while [ ! -f go ]; do sleep 0.02; done; " + Trovane({}), {},
                  dir_.path()));
  tmux_.SendKeys({"q"});
  ASSERT_TRUE(tmux_.WaitForText(1, 1, "q")) << tmux_.Dump();
  WriteFile(dir_.File("go"), "");
  ASSERT_TRUE(tmux_.WaitForExit(milliseconds(3000))) << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 0);
  // It still showed its screen before it ended.
  const PaneScreen s = tmux_.Capture();
  EXPECT_EQ(s.RowBytes(16, 1, 39), kPrompt);
  EXPECT_EQ(s.cursor_row, 17);
  EXPECT_TRUE(s.cursor_visible);
}

TEST_F(UsageScreenE2eTest, EmptyRedirectedInputEndsTheRunAtOnce) {
  WriteFile(dir_.File("empty"), "");
  ASSERT_TRUE(tmux_.Start(Trovane({}) + " < empty", {}, dir_.path()));
  ASSERT_TRUE(tmux_.WaitForExit(milliseconds(3000))) << tmux_.Dump();
  EXPECT_EQ(tmux_.ExitStatus(), 0);
  // The screen is the terminal's, not standard output's: it was drawn.
  const PaneScreen s = tmux_.Capture();
  EXPECT_EQ(s.RowBytes(16, 1, 39), kPrompt);
  EXPECT_EQ(s.At(17, 1).PcAttribute(), 0x07);
}

TEST_F(UsageScreenE2eTest, RedirectedOutputGetsTheLinesAndTheScreenIsCleared) {
  ASSERT_TRUE(tmux_.Start(Trovane({}) + " > out", {}, dir_.path()));
  ASSERT_TRUE(tmux_.WaitFor([](const PaneScreen& s) {
    return s.At(25, 80).PcAttribute() == 0x07;
  })) << tmux_.Dump();
  ExpectStillWaiting();  // the wait still reads the keyboard
  tmux_.SendKeys({"Enter"});
  ASSERT_TRUE(tmux_.WaitForExit());
  std::string expected;
  for (const std::string& line : UsageLines(/*help=*/false))
    expected += line + "\r\n";
  EXPECT_EQ(ReadFile(dir_.File("out")), expected);
  const PaneScreen s = tmux_.Capture();
  EXPECT_EQ(s.RowBytes(1), std::string(80, ' '));
  EXPECT_EQ(s.At(1, 1).PcAttribute(), 0x07);
}

TEST_F(UsageScreenE2eTest, TerminalSettingsTheSameAfterTheRun) {
  StartAndWait("stty -g > before; " + Trovane({}) + "; stty -g > after");
  tmux_.SendKeys({"Enter"});
  ASSERT_TRUE(tmux_.WaitForExit());
  const std::string before = ReadFile(dir_.File("before"));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ReadFile(dir_.File("after")), before);
}

TEST_F(UsageScreenE2eTest, SigtermPutsTheTerminalBackAndEndsTheRun) {
  StartAndWait("stty -g > before; sh -c 'echo $$ > pid; exec " +
               std::string(TROVANE_BINARY) + "'; echo $? > died; " +
               "stty -g > after");
  const int pid = std::atoi(ReadFile(dir_.File("pid")).c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux_.WaitForExit());
  EXPECT_EQ(ReadFile(dir_.File("died")), "143\n");  // 128 + SIGTERM
  EXPECT_EQ(ReadFile(dir_.File("after")), ReadFile(dir_.File("before")));
  EXPECT_TRUE(tmux_.Capture().cursor_visible);
}

}  // namespace
}  // namespace trovane::e2e
