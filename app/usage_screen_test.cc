/*
 * The screen and text forms of the usage help are checked against a second, spelled-out copy of
 * the 16 lines, so a slip in the packed row tables shows as a mismatch. Most tests drive a real
 * Console over a fake platform: they set any redirection, call Start, run the code, then read the
 * fake's cells, output bytes or remaining keys. The text functions are called directly, since they
 * need no console. The key wait is tested for what ends it, what it passes over and what it makes
 * visible first.
 */
#include "app/usage_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/failure.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// The 16 lines as they should read, byte for byte (C4h single line, CDh
// double line, AEh and AFh the angle quotes). Only row 13 tells the two
// forms apart: empty without a task, the sysop's checks on a request for
// help.
std::vector<Text> ExpectedLines(UsageScreen screen = UsageScreen::kNoTask) {
  // 10 bytes of lead, 69 line bytes and the bracket make 80, a full row.
  const Text title = "[ Trovane " + Text(69, '\xC4') + "]";
  const Text usage = "[ Usage \xCD\xCD" + Text(69, '\xC4') + "]";
  const Text empty = "[" + Text(78, ' ') + "]";
  // Each framed row is padded to 79 bytes before its bracket: "[ TROVANE tt" is 12 bytes, so 67
  // spaces follow. Rows 4 and 15 are truly empty, not 80 blanks, which matters for the colour
  // check.
  return {
      title,
      "[ A BGFAX   To Mcmail Lastuser Utility !" + Text(39, ' ') + "]",
      title,
      "",
      usage,
      "[ Using Trovane is pretty simple, run it like this:" + Text(28, ' ') +
          "]",
      empty,
      "[ TROVANE tt" + Text(67, ' ') + "]",
      empty,
      "[ where \xAEtt\xAF is a *TWO* digit task number... for example.. for "
      "task one:" +
          Text(7, ' ') + "]",
      empty,
      "[ C:\\Bgfax\\Trovane 01" + Text(58, ' ') + "]",
      screen == UsageScreen::kHelp
          ? "[ TROVANE --dry-run 01: what a run would do.  TROVANE --list 01: "
            "its records." +
                Text(2, ' ') + "]"
          : empty,
      usage,
      "",
      "--\xC4\xC4\xCD\xCD[ Press ENTER to continue ]\xCD\xCD\xC4\xC4--",
  };
}

class UsageScreenTest : public ::testing::Test {
 protected:
  // Not done in SetUp, because a test that redirects input or output must do so before the flags
  // are settled. Clearing in colours 7 on 0 gives the 0x07 cells that later checks take as
  // untouched.
  void Start() {
    console_.SettleFlags();
    console_.SetColours(7, 0);
    console_.ClearScreen();
  }
  FakePlatform fake_;
  // Declared after fake_, since members are built in declaration order and this one is initialised
  // from fake_.platform.
  Console console_{fake_.platform};
};

// Checks the expected table itself: a miscounted run of spaces there fails here by row number. The
// padding in EveryRowTextAndColour also relies on no line being longer than 80.
TEST_F(UsageScreenTest, LineLengthsAsDesigned) {
  for (UsageScreen screen : {UsageScreen::kNoTask, UsageScreen::kHelp}) {
    const std::vector<Text> lines = ExpectedLines(screen);
    ASSERT_EQ(lines.size(), 16u);
    for (size_t i = 0; i < lines.size(); ++i) {
      // Indexes count from 0, so 3 and 14 are rows 4 and 15, and 15 is the prompt row: 12 edge
      // bytes around 27 bytes of text.
      const size_t want = (i == 3 || i == 14) ? 0 : (i == 15 ? 39 : 80);
      EXPECT_EQ(lines[i].size(), want) << "row " << i + 1;
    }
  }
}

class UsageScreenFormTest : public UsageScreenTest,
                            public ::testing::WithParamInterface<UsageScreen> {
};

INSTANTIATE_TEST_SUITE_P(Forms, UsageScreenFormTest,
                         ::testing::Values(UsageScreen::kNoTask,
                                           UsageScreen::kHelp));

TEST_P(UsageScreenFormTest, EveryRowTextAndColour) {
  Start();
  ShowUsageScreen(console_, GetParam());
  const std::vector<Text> lines = ExpectedLines(GetParam());
  for (int row = 1; row <= 16; ++row) {
    const Text& line = lines[row - 1];
    Text padded = line + Text(80 - line.size(), ' ');
    EXPECT_EQ(fake_.screen.RowText(row), padded) << "row " << row;
    // The attribute is background times 16 plus foreground: yellow (14) on blue (1) gives 0x1E.
    uint8_t attr = row <= 4 ? 0x1E : (row <= 14 ? 0x1F : 0x0F);
    for (int col = 1; col <= 80; ++col) {
      // Rows 4 and 15 and the rest of row 16 keep the cleared cells.
      const bool written = col <= static_cast<int>(line.size());
      EXPECT_EQ(fake_.screen.Get(row, col).attr, written ? attr : 0x07)
          << "row " << row << " col " << col;
    }
  }
  for (int row = 17; row <= 25; ++row) {
    EXPECT_EQ(fake_.screen.RowText(row), Text(80, ' ')) << row;
    EXPECT_EQ(fake_.screen.Get(row, 1).attr, 0x07) << row;
  }
  // 16 lines from row 1 end on row 17 only if an 80-byte line and its line end together advance
  // one row, not two.
  EXPECT_EQ(console_.row(), 17);
  EXPECT_EQ(console_.column(), 1);
  EXPECT_EQ(console_.attribute(), 0x07);
  EXPECT_EQ(fake_.screen.scrolls, 0);
  EXPECT_FALSE(fake_.screen.cursor_visible);
  EXPECT_TRUE(fake_.system.stdout_bytes.empty());
}

TEST_F(UsageScreenTest, RedirectedOutputGetsTheLinesWithCrLf) {
  fake_.system.stdout_console = false;
  Start();
  // The dots would be overwritten by anything sent to the screen, so row 1 still full of them
  // shows that the output went elsewhere.
  fake_.screen.FillAll(Cell{'.', 0x07});
  ShowUsageScreen(console_, UsageScreen::kNoTask);
  // The usage text goes out whole at the key wait's first poll.
  EXPECT_EQ(fake_.system.stdout_writes, 0);
  fake_.keyboard.type_ahead = {{0x0D, 0x1C}};
  WaitForKey(console_);
  EXPECT_EQ(fake_.system.stdout_writes, 1);
  Text expected;
  for (const Text& line : ExpectedLines()) expected += line + "\r\n";
  EXPECT_EQ(fake_.system.stdout_bytes, expected);
  EXPECT_EQ(fake_.screen.RowText(1), Text(80, '.'));
  EXPECT_EQ(console_.attribute(), 0x07);
}

TEST_F(UsageScreenTest, AnyReportedKeyEndsTheWait) {
  Start();
  // Enter, Esc, a letter, F1, Up and Ctrl+C. F1 and Up carry character 0, so a key must count by
  // its scan code too.
  const BiosKey keys[] = {{0x0D, 0x1C}, {0x1B, 0x01}, {'x', 0x2D},
                          {0x00, 0x3B}, {0x00, 0x48}, {0x03, 0x2E}};
  for (BiosKey key : keys) {
    // The second key is a marker: a wait that took one key too many would leave the queue empty.
    fake_.keyboard.type_ahead = {key, {'n', 0x31}};
    WaitForKey(console_);
    // Only that key was taken.
    ASSERT_EQ(fake_.keyboard.type_ahead.size(), 1u);
    EXPECT_EQ(fake_.keyboard.type_ahead.front().ch, 'n');
  }
}

TEST_F(UsageScreenTest, DiscardedKeysDoNotEndTheWait) {
  Start();
  // Ctrl+Break's empty key and the dropped character codes go by; the wait
  // ends at the first key with a form.
  fake_.keyboard.type_ahead = {{0x00, 0x00}, {0xFD, 0x00}, {0xE0, 0x48},
                               {0xF0, 0x00}, {'k', 0x25},  {'n', 0x31}};
  WaitForKey(console_);
  ASSERT_EQ(fake_.keyboard.type_ahead.size(), 1u);
  EXPECT_EQ(fake_.keyboard.type_ahead.front().ch, 'n');
}

TEST_F(UsageScreenTest, RedirectedInputEndsTheWait) {
  fake_.system.stdin_console = false;
  fake_.system.stdin_bytes = "z";
  Start();
  WaitForKey(console_);
  EXPECT_EQ(fake_.system.stdin_position, 1u);
  // The single byte went to the first wait. The second finds the input at its end, and the raise
  // is what gets it out of a loop that otherwise runs until a key comes.
  EXPECT_TRUE(testing::RaisesEndOfInput([&] { WaitForKey(console_); }));
}

TEST_F(UsageScreenTest, HelpTextIsTheHelpFormsLines) {
  Text expected;
  for (const Text& line : ExpectedLines(UsageScreen::kHelp)) {
    expected += line + "\n";
  }
  EXPECT_EQ(UsageText("\n"), expected);
}

// The help text goes on after the usage lines with what BGFAX and MCMAIL
// must hold: plain ASCII lines that no terminal of 80 columns wraps.
TEST_F(UsageScreenTest, HelpTextSaysWhatTheVariablesHold) {
  const Text usage = UsageText("\n");
  const Text help = HelpText("\n");
  // An assertion, not an expectation, because the rest of the test cuts the help text at
  // usage.size().
  ASSERT_EQ(help.substr(0, usage.size()), usage);
  const Text rest = help.substr(usage.size());
  EXPECT_NE(rest.find("BGFAX names the directory of FAXIN.LOG"), Text::npos);
  // The newline inside the searched text pins where the line breaks and that the given line end is
  // used there.
  EXPECT_NE(rest.find("MCMAIL\nthat of McMail's Lastuser files"), Text::npos);
  EXPECT_NE(rest.find("C:\\MCMAIL\\MCMAIL1.INH.\n"), Text::npos);
  size_t start = 0;
  // Measures each line without its newline. The first one found is the blank line after the usage
  // text, with length 0.
  for (size_t end = rest.find('\n'); end != Text::npos;
       start = end + 1, end = rest.find('\n', start)) {
    EXPECT_LE(end - start, 79u) << rest.substr(start, end - start);
  }
  for (char c : rest) {
    // Only the added part is held to ASCII, as the usage lines contain code page 437 bytes. A byte
    // from 80h up fails whether char is signed (negative) or unsigned (above 7Eh).
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  }
  const Text dos = HelpText("\r\n");
  // 12 characters of text plus CR and LF make the 14 bytes compared.
  EXPECT_EQ(dos.substr(dos.size() - 14), "MCMAIL1.INH.\r\n");
}

TEST_F(UsageScreenTest, WaitMakesTheScreenVisibleFirst) {
  Start();
  ShowUsageScreen(console_, UsageScreen::kNoTask);
  // Taken after the screen is written, so the increase must come from the wait itself.
  const int presents = fake_.screen.presents;
  fake_.keyboard.type_ahead = {{0x0D, 0x1C}};
  WaitForKey(console_);
  EXPECT_GT(fake_.screen.presents, presents);
}

}  // namespace
}  // namespace trovane
