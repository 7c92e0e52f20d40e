// The harness itself, on programs whose output is known: what it reads
// back is what the terminal shows.
#include "tmux_harness.h"

#include <gtest/gtest.h>

namespace trovane::e2e {
namespace {

TEST(TmuxHarnessTest, ReadsGlyphsColoursBlinkAndCursor) {
  TROVANE_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  // Yellow on blue "AB", a light grey on black blank, blinking bright white
  // on red "C", then the box glyph and the smiling face in default colours.
  WriteFile(dir.File("picture"),
            "\x1b[0;93;44mAB\x1b[0;37;40m \x1b[0;97;41;5mC\x1b[0m"
            "\xE2\x94\x80\xE2\x98\xBA\x1b[3;7H\x1b[?25l");
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start("cat picture", {}, dir.path()));
  ASSERT_TRUE(tmux.WaitForExit());
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(1, 1, 6), "AB C\xC4\x01");
  EXPECT_EQ(s.At(1, 1).PcAttribute(), 0x1E);
  EXPECT_EQ(s.At(1, 2).PcAttribute(), 0x1E);
  EXPECT_EQ(s.At(1, 3).PcAttribute(), 0x07);
  EXPECT_EQ(s.At(1, 4).PcAttribute(), 0xCF);
  EXPECT_TRUE(s.At(1, 4).blink);
  EXPECT_EQ(s.At(1, 5).PcAttribute(), -1);
  EXPECT_EQ(s.At(1, 5).glyph, "\xE2\x94\x80");
  // Never written: a default blank.
  EXPECT_EQ(s.At(1, 7).ch, ' ');
  EXPECT_EQ(s.At(1, 7).PcAttribute(), -1);
  EXPECT_EQ(s.At(25, 80).PcAttribute(), -1);
  EXPECT_EQ(s.cursor_row, 3);
  EXPECT_EQ(s.cursor_col, 7);
  EXPECT_FALSE(s.cursor_visible);
  EXPECT_EQ(tmux.ExitStatus(), 0);
}

TEST(TmuxHarnessTest, TrailingColouredBlanksAndColoursAcrossLines) {
  TROVANE_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  WriteFile(dir.File("picture"),
            "\x1b[0;37;40mab   \x1b[2;1H    \x1b[0m\x1b[3;1Hz");
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start("cat picture", {}, dir.path()));
  ASSERT_TRUE(tmux.WaitForExit());
  const PaneScreen s = tmux.Capture();
  for (int col = 1; col <= 5; ++col) EXPECT_EQ(s.At(1, col).PcAttribute(), 7);
  for (int col = 1; col <= 4; ++col) EXPECT_EQ(s.At(2, col).PcAttribute(), 7);
  EXPECT_EQ(s.At(1, 6).PcAttribute(), -1);
  EXPECT_EQ(s.At(3, 1).ch, 'z');
  EXPECT_EQ(s.At(3, 1).PcAttribute(), -1);
}

TEST(TmuxHarnessTest, SentBytesArriveUnchanged) {
  TROVANE_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(
      "stty raw -echo; echo ready; dd bs=1 count=4 2>/dev/null > got; "
      "stty sane",
      {}, dir.path()));
  ASSERT_TRUE(tmux.WaitForText(1, 1, "ready"));
  tmux.SendBytes("\x1b[A\r");
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(ReadFile(dir.File("got")), "\x1b[A\r");
}

TEST(TmuxHarnessTest, ExitStatusAndEnvironment) {
  TROVANE_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start("printf '%s' \"$GREETING\" > got; pwd >> got; exit 7",
                         {"GREETING=hello there"}, dir.path()));
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), 7);
  EXPECT_EQ(ReadFile(dir.File("got")), "hello there" + dir.path() + "\n");
  // The pane itself is kept alive for reading.
  EXPECT_EQ(tmux.PaneDeadStatus(), "0 \n");
}

}  // namespace
}  // namespace trovane::e2e
