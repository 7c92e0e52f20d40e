#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

constexpr char kReport[] =
    "File not found in module TROVANE  at address 1000:0012";
constexpr char kPrompt[] = "Hit any key to return to system";

class DosOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_.SettleFlags();
    console_.SetColours(7, 0);
    console_.ClearScreen();
  }

  // A line end of the failure report: CR LF through standard output, and
  // the logical cursor moved along.
  void LineEnd() {
    console_.WriteStandardOutput("\r\n");
    console_.MoveCursorForLineEnd();
  }
  // The report and the key prompt, in the order the fatal stop writes them.
  void ReportAndPrompt() {
    LineEnd();
    console_.WriteStandardOutput(kReport);
    LineEnd();
    LineEnd();
    console_.WriteStandardOutput(kPrompt);
    LineEnd();
  }
  Text Padded(const Text& text) { return text + Text(80 - text.size(), ' '); }

  FakePlatform fake_;
  Console console_{fake_.platform};
};

TEST_F(DosOutputTest, MissingLogOnTheClearedScreen) {
  ReportAndPrompt();
  EXPECT_EQ(fake_.screen.RowText(1), Text(80, ' '));
  EXPECT_EQ(fake_.screen.RowText(2), Padded(kReport));
  EXPECT_EQ(fake_.screen.RowText(3), Text(80, ' '));
  EXPECT_EQ(fake_.screen.RowText(4), Padded(kPrompt));
  EXPECT_EQ(fake_.screen.RowText(5), Text(80, ' '));
  EXPECT_EQ(console_.row(), 5);
  EXPECT_EQ(console_.column(), 1);
  console_.Restore();
  EXPECT_TRUE(fake_.screen.cursor_visible);
  EXPECT_EQ(fake_.screen.cursor_row, 5);
  EXPECT_EQ(fake_.screen.cursor_col, 1);
  EXPECT_EQ(fake_.screen.scrolls, 0);
}

TEST_F(DosOutputTest, ReportDirectlyBelowARuleThatFillsItsRow) {
  for (int row = 1; row < 5; ++row) console_.WriteItemLine("x");
  console_.WriteItem(Text(80, '='));
  ASSERT_EQ(console_.column(), 81);
  ReportAndPrompt();
  EXPECT_EQ(fake_.screen.RowText(5), Text(80, '='));
  EXPECT_EQ(fake_.screen.RowText(6), Padded(kReport));
  EXPECT_EQ(fake_.screen.RowText(7), Text(80, ' '));
  EXPECT_EQ(fake_.screen.RowText(8), Padded(kPrompt));
  EXPECT_EQ(console_.row(), 9);
  EXPECT_EQ(console_.column(), 1);
}

TEST_F(DosOutputTest, ConsoleColoursAreNeitherUsedNorChanged) {
  console_.SetColours(15, 1);
  console_.WriteStandardOutput("A\x1E");
  // 1Eh is a glyph to DOS output, not a cursor move.
  EXPECT_EQ(fake_.screen.Get(1, 1), (Cell{'A', 0x07}));
  EXPECT_EQ(fake_.screen.Get(1, 2), (Cell{0x1E, 0x07}));
  EXPECT_EQ(console_.attribute(), 0x1F);
}

TEST_F(DosOutputTest, OutputOverColouredCellsKeepsTheirAttribute) {
  console_.SetColours(14, 1);
  console_.WriteItem("ab");
  console_.EndLine();
  console_.SetColours(7, 0);
  // Back to row 1 column 1 by a VT, then DOS output over the coloured cells.
  console_.WriteItem("\v");
  console_.WriteStandardOutput("XY");
  EXPECT_EQ(fake_.screen.Get(1, 1), (Cell{'X', 0x1E}));
  EXPECT_EQ(fake_.screen.Get(1, 2), (Cell{'Y', 0x1E}));
  EXPECT_EQ(fake_.screen.Get(1, 3), (Cell{' ', 0x07}));
}

TEST_F(DosOutputTest, CharacterInColumn80MovesToTheNextRow) {
  console_.WriteItem(Text(74, '.'));
  console_.WriteStandardOutput("ABCDEFGHIJ");
  EXPECT_EQ(fake_.screen.RowText(1, 75), "ABCDEF");
  EXPECT_EQ(fake_.screen.RowText(2, 1, 5), "GHIJ ");
  // The logical cursor does not follow the text itself.
  EXPECT_EQ(console_.row(), 1);
  EXPECT_EQ(console_.column(), 75);
}

TEST_F(DosOutputTest, OutputFromThePendingColumnStartsOnTheNextRow) {
  console_.WriteItem(Text(80, '.'));
  console_.WriteStandardOutput("Z");
  EXPECT_EQ(fake_.screen.RowText(1), Text(80, '.'));
  EXPECT_EQ(fake_.screen.Get(2, 1).ch, 'Z');
}

TEST_F(DosOutputTest, BottomRowsScrollTheWholeScreen) {
  for (int row = 1; row <= 25; ++row) {
    fake_.screen.Put(row, 1, Cell{static_cast<uint8_t>('a' + row - 1), 0x07});
  }
  for (int row = 1; row < 24; ++row) console_.EndLine();
  ASSERT_EQ(console_.row(), 24);
  // The first line end reaches row 25, outside the text window; the logical
  // cursor stays on the window's bottom row and nothing scrolls yet.
  LineEnd();
  EXPECT_EQ(fake_.screen.scrolls, 0);
  EXPECT_EQ(console_.row(), 24);
  EXPECT_EQ(console_.column(), 1);
  console_.WriteStandardOutput(kReport);
  EXPECT_EQ(fake_.screen.RowText(25), Padded(kReport));
  // The second line end scrolls rows 1 to 25, the last one included.
  LineEnd();
  EXPECT_EQ(fake_.screen.scrolls, 1);
  EXPECT_EQ(fake_.screen.Get(1, 1).ch, 'b');
  EXPECT_EQ(fake_.screen.RowText(24), Padded(kReport));
  EXPECT_EQ(fake_.screen.RowText(25), Text(80, ' '));
  EXPECT_EQ(console_.row(), 24);
  console_.WriteStandardOutput(kPrompt);
  EXPECT_EQ(fake_.screen.RowText(25), Padded(kPrompt));
}

TEST_F(DosOutputTest, WrapOnTheLastCellScrolls) {
  for (int row = 1; row < 24; ++row) console_.EndLine();
  console_.WriteStandardOutput("\r\n" + Text(79, '.'));
  EXPECT_EQ(fake_.screen.scrolls, 0);
  console_.WriteStandardOutput("!");
  EXPECT_EQ(fake_.screen.scrolls, 1);
  EXPECT_EQ(fake_.screen.Get(24, 80).ch, '!');
  EXPECT_EQ(fake_.screen.RowText(25), Text(80, ' '));
}

TEST_F(DosOutputTest, CursorMoveBeforeOrAfterTheBytesComesOutTheSame) {
  console_.MoveCursorForLineEnd();
  console_.WriteStandardOutput("\r\n");
  console_.WriteStandardOutput("R");
  EXPECT_EQ(fake_.screen.Get(2, 1).ch, 'R');
  EXPECT_EQ(console_.row(), 2);
}

TEST_F(DosOutputTest, PresentsAfterWriting) {
  int presents = fake_.screen.presents;
  console_.WriteStandardOutput("x");
  EXPECT_EQ(fake_.screen.presents, presents + 1);
}

TEST_F(DosOutputTest, BellBeepsAndBackspaceMovesBack) {
  console_.WriteStandardOutput("ab\b\ac");
  EXPECT_EQ(fake_.screen.RowText(1, 1, 3), "ac ");
  EXPECT_EQ(fake_.screen.beeps, 1);
}

TEST(DosOutputRedirectedTest, BytesGoOutUnchangedAndTheCursorStillMoves) {
  FakePlatform fake;
  fake.system.stdout_console = false;
  Console console(fake.platform);
  console.SettleFlags();
  console.SetColours(7, 0);
  console.ClearScreen();
  fake.screen.FillAll(Cell{'.', 0x07});
  console.WriteItem("abc");
  const Text bytes("\r\nFile\0\n\x1A", 9);
  console.WriteStandardOutput(bytes);
  console.MoveCursorForLineEnd();
  EXPECT_EQ(fake.system.stdout_bytes, "abc" + bytes);
  EXPECT_EQ(fake.screen.RowText(1), Text(80, '.'));
  EXPECT_EQ(fake.screen.RowText(2), Text(80, '.'));
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

// Where the system has DOS character output, the report and its prompt go
// through it, byte for byte, on the screen and redirected alike: the
// console draws nothing of them itself and writes none to standard output.
// On the screen the BIOS cursor is put at the logical cursor first (in the
// pending column, on the row's last cell), once; DOS moves it from there.
TEST(DosCharacterOutputTest, TheReportGoesThroughDos) {
  for (bool console_output : {true, false}) {
    SCOPED_TRACE(console_output ? "on the screen" : "redirected");
    FakePlatform fake;
    fake.system.character_output = true;
    fake.system.stdout_console = console_output;
    Console console(fake.platform);
    console.SettleFlags();
    console.SetColours(7, 0);
    console.ClearScreen();
    console.WriteItem(Text(80, '='));  // the pending column of row 1
    fake.screen.cursor_row = fake.screen.cursor_col = 0;
    const Text before_row1 = fake.screen.RowText(1);
    console.WriteStandardOutput("\r\n");
    console.MoveCursorForLineEnd();
    if (console_output) {
      EXPECT_EQ(fake.screen.cursor_row, 1);
      EXPECT_EQ(fake.screen.cursor_col, 80);
    }
    fake.screen.cursor_row = fake.screen.cursor_col = 0;
    console.WriteStandardOutput(kReport);
    console.WriteStandardOutput("\r\n");
    console.MoveCursorForLineEnd();
    // Placed once: DOS keeps its own cursor from then on.
    EXPECT_EQ(fake.screen.cursor_row, 0);
    EXPECT_EQ(fake.system.character_bytes, Text("\r\n") + kReport + "\r\n");
    EXPECT_EQ(fake.screen.RowText(1), before_row1);
    EXPECT_EQ(fake.screen.RowText(2), Text(80, ' '));
    EXPECT_EQ(fake.screen.RowText(3), Text(80, ' '));
    // Redirected, what the console gathered before goes out first.
    if (!console_output) {
      EXPECT_EQ(fake.system.stdout_bytes, Text(80, '='));
      EXPECT_EQ(fake.system.stdout_before_characters, 80u);
    } else {
      EXPECT_EQ(fake.system.stdout_bytes, "");
    }
    EXPECT_EQ(console.row(), 3);
    EXPECT_EQ(console.column(), 1);
  }
}

}  // namespace
}  // namespace trovane

namespace trovane {
namespace {

// Standard error's line after the report, which DOS writes at its own
// cursor and the video BIOS wraps at 80 columns: the logical cursor moves
// by every row the line takes (an 80-column line ends with the BIOS cursor
// already on the next row, so its line end makes two), never below the
// bottom row. On the screen DOS's cursor is where the report left it;
// redirected, the line is put at the logical cursor.
TEST(DosCharacterOutputTest, AScreenLineMovesTheCursorByTheRowsItTakes) {
  struct Line {
    size_t columns;
    int line_ends;  // before the report; the line starts on the row below
    int rows;       // it moves the cursor by: the rows it takes with its
                    // line end, down to the text window's bottom row (24)
  };
  const Line lines[] = {{0, 1, 1},    {50, 1, 1},   {79, 1, 1},  {80, 1, 2},
                        {81, 1, 2},   {160, 1, 3},  {164, 1, 3}, {240, 1, 4},
                        {164, 19, 3}, {164, 21, 1}, {164, 22, 0}};
  for (bool console_output : {true, false}) {
    for (const Line& line : lines) {
      SCOPED_TRACE(
          std::string(console_output ? "on the screen, " : "redirected, ") +
          std::to_string(line.columns) + " columns after " +
          std::to_string(line.line_ends) + " line ends");
      FakePlatform fake;
      fake.system.character_output = true;
      fake.system.stdout_console = console_output;
      Console console(fake.platform);
      console.SettleFlags();
      console.ClearScreen();
      for (int i = 0; i < line.line_ends; ++i) {
        console.WriteStandardOutput("\r\n");
        console.MoveCursorForLineEnd();
      }
      console.WriteStandardOutput(kReport);
      console.WriteStandardOutput("\r\n");
      console.MoveCursorForLineEnd();
      const int before = std::min(2 + line.line_ends, 24);
      ASSERT_EQ(console.row(), before);
      fake.screen.cursor_row = fake.screen.cursor_col = 0;
      console.PlaceScreenLine();
      if (console_output) {
        EXPECT_EQ(fake.screen.cursor_row, 0);  // left where DOS has it
      } else {
        EXPECT_EQ(fake.screen.cursor_row, before);
        EXPECT_EQ(fake.screen.cursor_col, 1);
      }
      console.MoveCursorForScreenLine(line.columns);
      EXPECT_EQ(console.row(), before + line.rows);
      EXPECT_EQ(console.column(), 1);
    }
  }
}

}  // namespace
}  // namespace trovane
