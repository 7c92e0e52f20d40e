/*
 * Drives a Console over a fake platform and checks it from outside, through the fake's cells,
 * counters and byte strings and the console's own row, column and attribute. Tests on the 80x25
 * screen share a fixture that settles the flags, sets colours and clears, while tests that need
 * other handles or another screen size set up the fake first and only then build and settle a
 * console. Tables of steps carry the rules for placing text: items pass first through the fit
 * rule, then byte by byte through the control rules. With output redirected the same calls yield
 * gathered bytes and a column count, which Present hands over. Key polling and the end-of-run
 * cursor come last.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// A console on a fresh 80x25 fake, cleared in light grey on black as the
// main sequence does before any text.
class ConsoleTest : public ::testing::Test {
 protected:
  // The flags are settled before anything is written, and the colours are set before the clear
  // because clearing fills the cells with the current attribute.
  void SetUp() override {
    console_.SettleFlags();
    console_.SetColours(7, 0);
    console_.ClearScreen();
  }

  // Moves the logical cursor to (row, column) of a cleared screen using
  // line ends and one item, as the program's own texts would.
  void GoTo(int row, int column) {
    // Works only from row 1 column 1. GoTo(5, 10) makes four line ends and writes nine dots, and
    // column 81 is reached with 80 dots, which leaves the cursor pending. Row 25 is out of reach,
    // since a line end on row 24 scrolls and stays there.
    for (int r = 1; r < row; ++r) console_.EndLine();
    if (column > 1) console_.WriteItem(Text(column - 1, '.'));
    // A failed ASSERT leaves only this helper. The calling test goes on, so later failures may
    // just follow from a wrong starting position.
    ASSERT_EQ(console_.row(), row);
    ASSERT_EQ(console_.column(), column);
  }

  // Marks every row with its own letter in its own attribute, so scrolls
  // and untouched rows can be told apart.
  void MarkRows() {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        // Goes straight to the fake screen, so the console's cursor does not move. Row 1 becomes
        // 'A' in 0x11 and row 25 'Y' in 0x29.
        fake_.screen.Put(row, col,
                         Cell{static_cast<uint8_t>('A' + row - 1),
                              static_cast<uint8_t>(0x10 + row)});
      }
    }
  }

  Cell At(int row, int col) { return fake_.screen.Get(row, col); }

  // Must stay declared before console_, which is built from its platform member; members are
  // initialised in declaration order.
  FakePlatform fake_;
  Console console_{fake_.platform};
};

// ---- Construction, colours, clear ----

TEST(ConsoleStartTest, ConstructionLeavesTheScreenAlone) {
  FakePlatform fake;
  // A glyph and attribute unlike a blank 0x07 cell, so that a clear during construction or
  // settling would show.
  fake.screen.FillAll(Cell{'#', 0x4E});
  Console console(fake.platform);
  console.SettleFlags();
  EXPECT_TRUE(fake.screen.cursor_visible);
  EXPECT_EQ(fake.screen.Get(1, 1), (Cell{'#', 0x4E}));
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(fake.screen.presents, 0);
}

TEST(ConsoleStartTest, SettleFlagsReadsBothHandles) {
  FakePlatform fake;
  fake.system.stdin_console = false;
  fake.system.stdout_console = true;
  // The handles are set up before SettleFlags, as that call takes their state once for the rest of
  // the console's life.
  Console console(fake.platform);
  console.SettleFlags();
  EXPECT_FALSE(console.stdin_is_console());
  EXPECT_TRUE(console.stdout_is_console());
  // Settled once: later changes of the handles are not seen.
  fake.system.stdin_console = true;
  EXPECT_FALSE(console.stdin_is_console());
}

TEST(ConsoleColoursTest, AttributeFromForegroundAndBackground) {
  struct Case {
    int foreground, background;
    uint8_t attribute;
  };
  // The expected values follow one formula: the low four bits of the foreground, the low three
  // bits of the background shifted up by four, and 0x80 when the foreground is 16 or more. For 30
  // on 1 that is 0x0E + 0x10 + 0x80 = 0x9E. A background of 8 drops to 0, and 15 drops to 7.
  const Case cases[] = {
      {7, 0, 0x07},  {14, 1, 0x1E}, {15, 1, 0x1F}, {15, 0, 0x0F}, {16, 0, 0x80},
      {30, 1, 0x9E}, {31, 7, 0xFF}, {7, 8, 0x07},  {4, 15, 0x74}, {0, 0, 0x00},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    Console console(fake.platform);
    console.SetColours(c.foreground, c.background);
    EXPECT_EQ(console.attribute(), c.attribute)
        << c.foreground << "," << c.background;
  }
}

TEST_F(ConsoleTest, ClearBlanksEveryRowIncludingTheLastAndHidesCursor) {
  // Marked rows and a moved cursor give the clear something to undo. Row 25 matters most here,
  // because form feed and line-end scrolling leave it alone.
  MarkRows();
  console_.WriteItem("abc");
  console_.SetColours(14, 1);
  console_.ClearScreen();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(fake_.screen.RowText(row), Text(80, ' ')) << row;
    // The attribute is sampled in the last column, which a clear that stopped one cell short would
    // miss: 14 on 1 is 0x1E.
    EXPECT_EQ(At(row, 80).attr, 0x1E) << row;
  }
  EXPECT_EQ(console_.row(), 1);
  EXPECT_EQ(console_.column(), 1);
  EXPECT_FALSE(fake_.screen.cursor_visible);
}

TEST_F(ConsoleTest, ColoursApplyToLaterCellsOnly) {
  console_.WriteItem("a");
  console_.SetColours(15, 1);
  console_.WriteItem("b");
  // The first cell keeps the attribute it was written with, since the attribute is stored per cell
  // when the glyph is placed.
  EXPECT_EQ(At(1, 1), (Cell{'a', 0x07}));
  EXPECT_EQ(At(1, 2), (Cell{'b', 0x1F}));
}

// ---- The fit rule ----

struct FitStep {
  bool line;  // WriteItemLine instead of WriteItem
  Text text;
};
// Positions count from 1. A '.' in these lists stands for the background fill and so means that
// nothing was written to the cell.
struct Placed {
  int row, col;
  char ch;
};
// The start column is on row 1. An end column of 81 is the pending column: the row is full but the
// line end has not happened yet.
struct FitCase {
  const char* name;
  int start_column;
  std::vector<FitStep> steps;
  int end_row, end_col;
  std::vector<Placed> cells;
};

// An item longer than the room left on its row gets a line end first, unless it already starts in
// column 1. The room is 81 minus the column: 6 at column 75, so six bytes stay and seven move
// down, and 0 at column 81, where an empty item still fits.
TEST_F(ConsoleTest, FitRule) {
  std::vector<FitStep> eighty_singles;
  // Written singly, the items all fit, the last one into the final cell. That reaches the pending
  // column by a different path from a single 80-byte item.
  for (int i = 0; i < 80; ++i) eighty_singles.push_back({false, Text(1, 'r')});
  std::vector<FitStep> singles_then_26 = eighty_singles;
  singles_then_26.push_back({false, Text(26, 'n')});

  const std::vector<FitCase> cases = {
      {"80 one-byte items fill the row, pending column",
       1,
       eighty_singles,
       1,
       81,
       {{1, 80, 'r'}}},
      {"26-byte item after a full row starts on the next row",
       1,
       singles_then_26,
       2,
       27,
       {{1, 80, 'r'}, {2, 1, 'n'}, {2, 26, 'n'}}},
      {"80-byte line takes one row, the next follows directly",
       1,
       {{true, Text(80, 'a')}, {true, Text(80, 'b')}},
       3,
       1,
       {{1, 1, 'a'}, {1, 80, 'a'}, {2, 1, 'b'}, {2, 80, 'b'}, {3, 1, '.'}}},
      {"6 bytes at column 75 fit",
       75,
       {{false, "123456"}},
       1,
       81,
       {{1, 75, '1'}, {1, 80, '6'}, {2, 1, '.'}}},
      {"7 bytes at column 75 start on the next row",
       75,
       {{false, "1234567"}},
       2,
       8,
       {{1, 75, '.'}, {2, 1, '1'}, {2, 7, '7'}, {2, 8, '.'}}},
      {"empty item in the pending column writes nothing",
       1,
       {{false, Text(80, 'x')}, {false, ""}},
       1,
       81,
       {{1, 80, 'x'}, {2, 1, '.'}}},
      {"empty line item at column 1 is a line end only",
       1,
       {{true, ""}},
       2,
       1,
       {{1, 1, '.'}, {2, 1, '.'}}},
      {"81 bytes at column 1 wrap by the byte rules",
       1,
       {{false, Text(80, 'w') + "z"}},
       2,
       2,
       {{1, 80, 'w'}, {2, 1, 'z'}}},
      {"81 bytes at column 2 begin on a new row and wrap",
       2,
       {{false, Text(80, 'w') + "z"}},
       3,
       2,
       {{1, 2, '.'}, {2, 1, 'w'}, {3, 1, 'z'}}},
      {"TAB counts as one byte of room",
       79,
       {{false, "a\t"}},
       1,
       81,
       {{1, 79, 'a'}, {1, 80, ' '}}},
      {"two bytes at column 80 start on the next row",
       80,
       {{false, "ab"}},
       2,
       3,
       {{1, 80, '.'}, {2, 1, 'a'}}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    console_.ClearScreen();
    GoTo(1, c.start_column);
    // Filled after GoTo, which writes dots and line ends of its own. The fill leaves the cursor
    // alone, so any cell that is no longer a dot was changed by the steps under test.
    fake_.screen.FillAll(Cell{'.', 0x07});
    for (const FitStep& step : c.steps) {
      if (step.line) {
        console_.WriteItemLine(step.text);
      } else {
        console_.WriteItem(step.text);
      }
    }
    EXPECT_EQ(console_.row(), c.end_row);
    EXPECT_EQ(console_.column(), c.end_col);
    for (const Placed& p : c.cells) {
      EXPECT_EQ(At(p.row, p.col).ch, static_cast<uint8_t>(p.ch))
          << "row " << p.row << " col " << p.col;
    }
  }
}

// Items of more than 255 bytes never fit, whatever the room.
TEST(ConsoleWideScreenTest, ItemsOver255BytesNeverFit) {
  FakePlatform fake;
  // On 80 columns an item this long could not fit anyway, so the 255-byte limit can be told apart
  // from lack of room only on a wider screen.
  testing::FakeScreen wide(300, 25);
  Platform platform{fake.system, fake.disk, wide, fake.keyboard};
  Console console(platform);
  console.SettleFlags();
  console.ClearScreen();
  console.WriteItem("x");
  // From column 2 there is room for 299 bytes, so 255 stay on the row and end at 2 + 255 = 257.
  console.WriteItem(Text(255, 'a'));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 257);
  console.EndLine();
  console.WriteItem("x");
  // The room is again 299, but 256 bytes start on row 3 and end at 1 + 256 = 257. The column
  // matches the earlier check, so it is the row that shows the extra line end.
  console.WriteItem(Text(256, 'b'));
  EXPECT_EQ(console.row(), 3);
  EXPECT_EQ(console.column(), 257);
  EXPECT_EQ(wide.Get(3, 1).ch, 'b');
}

// ---- The byte rules ----

struct ByteCase {
  // The start column may be 81, the pending column. The beep count is for the item alone.
  const char* name;
  int start_row, start_col;
  Text item;
  int end_row, end_col;
  std::vector<Placed> cells;
  int beeps;
};

TEST_F(ConsoleTest, ByteRules) {
  // TAB stops are at 1, 9, 17 and so on, so from 74 the next stop is 81, the pending column. Cases
  // that need a cursor byte to act in the pending column send it at the end of an 81-byte item
  // from column 1: sent alone it would find no room, and the fit rule would move it to the next
  // row first. The bottom row for these rules is 24, not 25.
  const std::vector<ByteCase> cases = {
      {"TAB at column 1 moves to column 9",
       1,
       1,
       "\tx",
       1,
       10,
       {{1, 1, ' '}, {1, 8, ' '}, {1, 9, 'x'}},
       0},
      {"TAB at column 9 moves to column 17",
       1,
       9,
       "\tx",
       1,
       18,
       {{1, 17, 'x'}},
       0},
      {"TAB at column 74 fills to the pending column",
       3,
       74,
       "\t",
       3,
       81,
       {{3, 74, ' '}, {3, 80, ' '}},
       0},
      {"TAB in the pending column fills columns 1-8 of the next row",
       3,
       81,
       "\t",
       4,
       9,
       {{3, 80, '.'}, {4, 1, ' '}, {4, 8, ' '}, {4, 9, '.'}},
       0},
      {"NUL is a glyph cell and advances",
       2,
       5,
       Text("a\0b", 3),
       2,
       8,
       {{2, 5, 'a'}, {2, 6, '\0'}, {2, 7, 'b'}},
       0},
      {"glyph bytes 01h-06h, 08h, 0Eh-1Bh stored as themselves",
       1,
       1,
       "\x01\x06\x08\x0E\x1B\x7F\xFF",
       1,
       8,
       {{1, 1, '\x01'},
        {1, 2, '\x06'},
        {1, 3, '\x08'},
        {1, 4, '\x0E'},
        {1, 5, '\x1B'},
        {1, 6, '\x7F'},
        {1, 7, '\xFF'}},
       0},
      {"BEL beeps and does not move",
       2,
       3,
       "a\ab",
       2,
       5,
       {{2, 3, 'a'}, {2, 4, 'b'}},
       1},
      {"LF ends the line", 2, 3, "a\nb", 3, 2, {{2, 3, 'a'}, {3, 1, 'b'}}, 0},
      {"CR ends the line", 2, 3, "a\rb", 3, 2, {{2, 3, 'a'}, {3, 1, 'b'}}, 0},
      {"VT goes to row 1 column 1", 5, 10, "\vq", 1, 2, {{1, 1, 'q'}}, 0},
      {"1Ch moves right", 2, 5, "\x1C", 2, 6, {}, 0},
      {"1Ch from column 80 goes to the next row", 2, 80, "\x1C", 3, 1, {}, 0},
      {"1Ch from the pending column goes to the next row",
       2,
       1,
       Text(80, 'a') + "\x1C",
       3,
       1,
       {},
       0},
      {"1Ch on the bottom row stays in column 80",
       24,
       80,
       "\x1C",
       24,
       80,
       {},
       0},
      {"1Ch in the pending column of the bottom row goes to column 80",
       24,
       1,
       Text(80, 'a') + "\x1C",
       24,
       80,
       {},
       0},
      {"1Dh moves left", 2, 5, "\x1D", 2, 4, {}, 0},
      {"1Dh from column 1 goes to column 80 above", 3, 1, "\x1D", 2, 80, {}, 0},
      {"1Dh on the top row stays in column 1", 1, 1, "\x1D", 1, 1, {}, 0},
      {"1Dh from the pending column goes to column 80",
       2,
       1,
       Text(80, 'a') + "\x1D",
       2,
       80,
       {},
       0},
      {"1Eh moves up", 3, 7, "\x1E", 2, 7, {}, 0},
      {"1Eh on the top row stays", 1, 7, "\x1E", 1, 7, {}, 0},
      {"1Fh moves down", 3, 7, "\x1F", 4, 7, {}, 0},
      {"1Fh on the bottom row of the window stays",
       24,
       7,
       "\x1F",
       24,
       7,
       {},
       0},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    console_.ClearScreen();
    GoTo(c.start_row, c.start_col);
    fake_.screen.FillAll(Cell{'.', 0x07});
    fake_.screen.beeps = 0;
    // Scrolls add up over the cases, so the count is taken after GoTo and compared as a
    // difference, whereas beeps are reset to zero.
    int scrolls = fake_.screen.scrolls;
    console_.WriteItem(c.item);
    EXPECT_EQ(console_.row(), c.end_row);
    EXPECT_EQ(console_.column(), c.end_col);
    for (const Placed& p : c.cells) {
      EXPECT_EQ(At(p.row, p.col).ch, static_cast<uint8_t>(p.ch))
          << "row " << p.row << " col " << p.col;
    }
    EXPECT_EQ(fake_.screen.beeps, c.beeps);
    EXPECT_EQ(fake_.screen.scrolls, scrolls) << "no case here scrolls";
    // Nothing reaches the last row.
    EXPECT_EQ(fake_.screen.RowText(25), Text(80, '.'));
  }
}

TEST_F(ConsoleTest, CellsTakeTheCurrentAttribute) {
  console_.SetColours(14, 1);
  // The explicit length keeps the NUL and the 'x' after it, which a plain C string would lose. The
  // TAB fills columns 1 to 8, the NUL takes 9 and the 'x' 10.
  console_.WriteItem(Text("\t\0x", 3));
  for (int col = 1; col <= 8; ++col) EXPECT_EQ(At(1, col), (Cell{' ', 0x1E}));
  EXPECT_EQ(At(1, 9), (Cell{0x00, 0x1E}));
  EXPECT_EQ(At(1, 10), (Cell{'x', 0x1E}));
}

TEST_F(ConsoleTest, FormFeedBlanksTheTextWindowOnly) {
  // The cursor is moved before the rows are marked, because the dots and line ends that move it
  // would overwrite the marks.
  GoTo(7, 12);
  MarkRows();
  console_.SetColours(15, 1);
  console_.WriteItem("\fk");
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(At(row, 40), (Cell{' ', 0x1F})) << row;
  }
  // The glyph after the form feed lands in row 1 column 1, so the byte also homes the cursor and
  // does more than blank the window.
  EXPECT_EQ(At(1, 1), (Cell{'k', 0x1F}));
  EXPECT_EQ(fake_.screen.RowText(25), Text(80, 'Y'));
  EXPECT_EQ(At(25, 1).attr, 0x10 + 25);
  EXPECT_EQ(console_.row(), 1);
  EXPECT_EQ(console_.column(), 2);
}

TEST_F(ConsoleTest, LineEndOnTheBottomRowScrollsTheWindowNotRow25) {
  GoTo(24, 1);
  MarkRows();
  console_.SetColours(15, 1);
  console_.EndLine();
  EXPECT_EQ(fake_.screen.scrolls, 1);
  EXPECT_EQ(console_.row(), 24);
  EXPECT_EQ(console_.column(), 1);
  for (int row = 1; row <= 23; ++row) {
    // After the scroll each row shows the letter of the row below it: row 1 has 'B' and row 23 has
    // 'X'.
    EXPECT_EQ(fake_.screen.RowText(row), Text(80, static_cast<char>('A' + row)))
        << row;
  }
  EXPECT_EQ(fake_.screen.RowText(24), Text(80, ' '));
  // The row scrolled in takes the console's current attribute, 15 on 1, and not the one that
  // MarkRows gave row 24.
  EXPECT_EQ(At(24, 1).attr, 0x1F);
  EXPECT_EQ(fake_.screen.RowText(25), Text(80, 'Y'));
}

TEST_F(ConsoleTest, GlyphInThePendingColumnOfTheBottomRowScrolls) {
  GoTo(24, 1);
  console_.WriteItem(Text(80, 'p'));
  // Filling the last cell of row 24 scrolls nothing by itself. The line end waits until another
  // glyph needs the room, so a full bottom row stays in view.
  EXPECT_EQ(fake_.screen.scrolls, 0);
  console_.WriteItem("q");  // no room: line end first, which scrolls
  EXPECT_EQ(fake_.screen.scrolls, 1);
  EXPECT_EQ(fake_.screen.RowText(23), Text(80, 'p'));
  EXPECT_EQ(fake_.screen.RowText(24), "q" + Text(79, ' '));
  EXPECT_EQ(fake_.screen.RowText(25), Text(80, ' '));
}

TEST_F(ConsoleTest, NoPresentWhileWriting) {
  int presents = fake_.screen.presents;
  console_.WriteItemLine("text");
  EXPECT_EQ(fake_.screen.presents, presents);
}

// ---- Redirected standard output ----

struct StreamCase {
  // The column is the console's count for redirected output, read from output_column(), and not a
  // screen position.
  const char* name;
  std::vector<FitStep> steps;
  Text bytes;
  int column;
};

TEST(ConsoleStreamTest, RedirectedOutputBytesAndColumnCount) {
  std::vector<FitStep> singles_then_26;
  for (int i = 0; i < 80; ++i) singles_then_26.push_back({false, "r"});
  singles_then_26.push_back({false, Text(26, 'n')});
  // The count starts at 1. The TAB values fit (column / 8 + 1) * 8 + 1, so 1 gives 9 while 8 and 9
  // both give 17. The 100-byte item starts in column 1 and goes out unbroken, leaving the count at
  // 101; the 'y' then finds no room and gets a CR LF first.
  const std::vector<StreamCase> cases = {
      {"plain item", {{false, "abc"}}, "abc", 4},
      {"item line", {{true, "abc"}}, "abc\r\n", 1},
      {"empty line", {{true, ""}}, "\r\n", 1},
      {"NUL dropped and not counted", {{false, Text("a\0b", 3)}}, "ab", 3},
      {"LF and CR each become CR LF", {{false, "a\nb\rc"}}, "a\r\nb\r\nc", 2},
      {"TAB at 1 counts to 9", {{false, "\t"}}, "\t", 9},
      {"TAB at 8 counts to 17", {{false, "1234567\t"}}, "1234567\t", 17},
      {"TAB at 9 counts to 17", {{false, "12345678\t"}}, "12345678\t", 17},
      {"VT and FF go out and reset the count",
       {{false, "ab\v"}, {false, "cd\f"}},
       "ab\vcd\f",
       1},
      {"other control bytes go out and count",
       {{false, "\a\x1C\x1F"}},
       "\a\x1C\x1F",
       4},
      {"fit rule on the count: 80 singles then 26 bytes", singles_then_26,
       Text(80, 'r') + "\r\n" + Text(26, 'n'), 27},
      {"no wrapping but by the fit rule",
       {{false, Text(100, 'x')}, {false, "y"}},
       Text(100, 'x') + "\r\ny",
       2},
      {"80-byte lines",
       {{true, Text(80, 'a')}, {true, Text(80, 'b')}},
       Text(80, 'a') + "\r\n" + Text(80, 'b') + "\r\n",
       1},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.system.stdout_console = false;
    Console console(fake.platform);
    console.SettleFlags();
    console.SetColours(7, 0);
    console.ClearScreen();
    // Clearing acts on the screen even when output is redirected, so the dots go in afterwards.
    // Any text drawn by the steps would then show.
    fake.screen.FillAll(Cell{'.', 0x07});
    for (const FitStep& step : c.steps) {
      if (step.line) {
        console.WriteItemLine(step.text);
      } else {
        console.WriteItem(step.text);
      }
    }
    // The bytes are held back until the console presents; without this call stdout_bytes would
    // still be empty.
    console.Present();
    EXPECT_EQ(fake.system.stdout_bytes, c.bytes);
    EXPECT_EQ(console.output_column(), c.column);
    // The screen gets none of it.
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(fake.screen.RowText(row), Text(80, '.'));
    }
    // One of the cases sends a BEL, which must leave as a byte and not sound.
    EXPECT_EQ(fake.screen.beeps, 0);
    EXPECT_EQ(fake.screen.scrolls, 0);
  }
}

// Redirected output is gathered and handed over in one write when the
// console presents: before a key poll, the failure report or the end.
TEST(ConsoleStreamTest, ItemsAreGatheredAndGoOutInOneWrite) {
  FakePlatform fake;
  fake.system.stdout_console = false;
  Console console(fake.platform);
  console.SettleFlags();
  console.WriteItem("a\tb\nc");
  console.WriteItemLine("line");
  for (int i = 0; i < 80; ++i) console.WriteItem("-");
  EXPECT_EQ(fake.system.stdout_writes, 0);
  console.Present();
  EXPECT_EQ(fake.system.stdout_writes, 1);
  // "line" follows 'c' on the same output line because the count is only 2 there. The 80 dashes
  // fill the next line exactly, so no CR LF is added after them.
  EXPECT_EQ(fake.system.stdout_bytes, "a\tb\r\ncline\r\n" + Text(80, '-'));
  console.Present();  // nothing new: nothing written
  EXPECT_EQ(fake.system.stdout_writes, 1);
}

// The points where the gathered output must be out: the program waits for
// a key, writes the report, or ends.
TEST(ConsoleStreamTest, GatheredOutputIsOutBeforeTheProgramGoesOn) {
  struct Case {
    const char* name;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*step)(Console&);
    Text after;  // what the step itself adds to standard output
  };
  const Case cases[] = {
      {"key poll", [](Console& c) { c.PollKey(); }, ""},
      {"standard output", [](Console& c) { c.WriteStandardOutput("\r\nR"); },
       "\r\nR"},
      {"end of run", [](Console& c) { c.Restore(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.system.stdout_console = false;
    fake.system.stdin_bytes = "k";
    Console console(fake.platform);
    console.SettleFlags();
    console.WriteItemLine("text");
    c.step(console);
    EXPECT_EQ(fake.system.stdout_bytes, "text\r\n" + c.after);
    // This holds for the standard output case too: its bytes are added behind the gathered text
    // before the flush, so both leave in a single write.
    EXPECT_EQ(fake.system.stdout_writes, 1);
  }
}

// Only more than the console gathers goes out in pieces, every byte in
// order.
TEST(ConsoleStreamTest, MoreThanTheBufferGoesOutInPiecesInOrder) {
  FakePlatform fake;
  fake.system.stdout_console = false;
  Console console(fake.platform);
  console.SettleFlags();
  Text expected;
  for (int i = 0; i < 40; ++i) {
    // The letter changes from line to line, so pieces lost, repeated or swapped would show in the
    // comparison.
    Text line(80, static_cast<char>('A' + i % 26));
    console.WriteItemLine(line);
    expected += line + "\r\n";
  }
  console.Present();
  EXPECT_EQ(fake.system.stdout_bytes, expected);
  const size_t buffer = Console::kStreamBufferSize;
  // The division rounds up, since a last, partly filled buffer takes a write of its own. The total
  // is 40 * 82 = 3280 bytes, so a buffer of 1024, for example, would mean 4 writes.
  EXPECT_EQ(fake.system.stdout_writes,
            static_cast<int>((expected.size() + buffer - 1) / buffer));
}

TEST(ConsoleStreamTest, ClearAndColoursStillActOnTheScreen) {
  FakePlatform fake;
  fake.system.stdout_console = false;
  fake.screen.FillAll(Cell{'#', 0x4E});
  Console console(fake.platform);
  console.SettleFlags();
  console.SetColours(7, 0);
  console.ClearScreen();
  EXPECT_EQ(fake.screen.Get(25, 80), (Cell{' ', 0x07}));
  EXPECT_FALSE(fake.screen.cursor_visible);
  EXPECT_TRUE(fake.system.stdout_bytes.empty());
}

// ---- Key polling ----

TEST_F(ConsoleTest, PollKeyForms) {
  struct Case {
    BiosKey key;
    Text expected;
  };
  // A key with a nonzero character gives that one byte, and a zero character with a nonzero scan
  // code gives NUL followed by the scan code. Both zero gives nothing, as do the characters E0h,
  // F0h and FDh, whereas E1h passes as an ordinary byte. The pairs need an explicit length because
  // they begin with NUL.
  const Case cases[] = {
      {{0x0D, 0x1C}, "\r"},
      {{0x1B, 0x01}, "\x1B"},
      {{0x03, 0x2E}, "\x03"},
      {{'a', 0x1E}, "a"},
      {{0x00, 0x3B}, Text("\0\x3B", 2)},  // F1
      {{0x00, 0x48}, Text("\0\x48", 2)},  // Up
      {{0x00, 0x1E}, Text("\0\x1E", 2)},  // Alt+A
      {{0x00, 0x03}, Text("\0\x03", 2)},  // Ctrl+2, the NUL key
      {{0xFD, 0x00}, ""},
      {{0xE0, 0x48}, ""},
      {{0xF0, 0x00}, ""},
      {{0x00, 0x00}, ""},  // Ctrl+Break
      {{0xE1, 0x00}, "\xE1"},
  };
  for (const Case& c : cases) {
    fake_.keyboard.type_ahead = {c.key};
    int presents = fake_.screen.presents;
    EXPECT_EQ(console_.PollKey(), c.expected)
        << int(c.key.ch) << "/" << int(c.key.scan);
    // Keys that yield an empty result must be taken as well, or they would block the ones behind
    // them.
    EXPECT_TRUE(fake_.keyboard.type_ahead.empty()) << "key consumed";
    EXPECT_EQ(fake_.screen.presents, presents + 1);
  }
}

TEST_F(ConsoleTest, PollKeyWithNothingWaitingIsEmptyAndPresents) {
  int presents = fake_.screen.presents;
  EXPECT_EQ(console_.PollKey(), "");
  EXPECT_EQ(fake_.screen.presents, presents + 1);
  // Polling must not block: with no key ready it returns at once and never enters the keyboard's
  // wait.
  EXPECT_EQ(fake_.keyboard.waits, 0);
}

TEST(ConsoleStdinTest, RedirectedInputGivesBytesThenEnds) {
  FakePlatform fake;
  fake.system.stdin_console = false;
  fake.system.stdin_bytes = Text("q\0\r", 3);
  // A key is left waiting on purpose, to show that redirected input does not fall back on the
  // keyboard.
  fake.keyboard.type_ahead = {{'k', 0x25}};
  Console console(fake.platform);
  console.SettleFlags();
  EXPECT_EQ(console.PollKey(), "q");
  // A NUL from redirected input comes back as one byte. It does not start a two-byte key, so the
  // '\r' behind it is left for the next poll.
  EXPECT_EQ(console.PollKey(), Text(1, '\0'));
  EXPECT_EQ(console.PollKey(), "\r");
  // The end is raised as a failure because an empty result already means that no key is waiting; a
  // caller polling in a loop could not tell the two apart.
  EXPECT_TRUE(testing::RaisesEndOfInput([&] { console.PollKey(); }));
  // The keyboard is not read at all.
  EXPECT_EQ(fake.keyboard.type_ahead.size(), 1u);
}

TEST(ConsoleStdinTest, EmptyRedirectedInputEndsAtTheFirstPoll) {
  FakePlatform fake;
  fake.system.stdin_console = false;
  Console console(fake.platform);
  console.SettleFlags();
  EXPECT_TRUE(testing::RaisesEndOfInput([&] { console.PollKey(); }));
}

// ---- Restore ----

TEST_F(ConsoleTest, RestoreShowsTheCursorAtTheLogicalCursor) {
  GoTo(17, 1);
  // The clear in SetUp hid the cursor, so its being visible later is the work of Restore.
  EXPECT_FALSE(fake_.screen.cursor_visible);
  int presents = fake_.screen.presents;
  console_.Restore();
  EXPECT_TRUE(fake_.screen.cursor_visible);
  EXPECT_EQ(fake_.screen.cursor_row, 17);
  EXPECT_EQ(fake_.screen.cursor_col, 1);
  EXPECT_EQ(fake_.screen.presents, presents + 1);
}

// The pending column is no place a PC's cursor is ever seen: the BIOS has
// moved it on to the next row's start, and so does the end of the run.
TEST_F(ConsoleTest, RestoreMovesThePendingColumnOnToTheNextRow) {
  struct Case {
    int row;  // the row a full-width item fills
    int restored_row;
  };
  // Row 24 is the telling case. Restore compares with the screen height of 25 and not with the
  // text window, so the cursor may move to row 25 and nothing scrolls.
  for (const Case c : {Case{1, 2}, Case{5, 6}, Case{23, 24}, Case{24, 25}}) {
    SCOPED_TRACE(c.row);
    console_.ClearScreen();
    GoTo(c.row, 1);
    console_.WriteItem(Text(80, '='));
    ASSERT_EQ(console_.column(), 81);
    console_.Restore();
    EXPECT_TRUE(fake_.screen.cursor_visible);
    EXPECT_EQ(fake_.screen.cursor_row, c.restored_row);
    EXPECT_EQ(fake_.screen.cursor_col, 1);
    // The first call changed the logical cursor itself to column 1 of the next row, so this one
    // finds no pending column and does not move down again.
    console_.Restore();  // safe to repeat: the cursor stays there
    EXPECT_EQ(fake_.screen.cursor_row, c.restored_row);
    EXPECT_EQ(fake_.screen.cursor_col, 1);
    // Nothing drawn was moved or overwritten on the way.
    EXPECT_EQ(fake_.screen.scrolls, 0);
    EXPECT_EQ(fake_.screen.RowText(c.row), Text(80, '='));
  }
}

// A cursor short of the pending column stays where it is, even in the
// last column.
TEST_F(ConsoleTest, RestoreLeavesTheLastColumnItself) {
  GoTo(5, 1);
  // 79 glyphs leave the cursor in column 80, which is not beyond the width, so Restore takes it as
  // it stands.
  console_.WriteItem(Text(79, '='));
  console_.Restore();
  EXPECT_EQ(fake_.screen.cursor_row, 5);
  EXPECT_EQ(fake_.screen.cursor_col, 80);
}

// With no row below (a one-row screen) the BIOS scrolls the screen up and
// the cursor starts the new, blank row.
TEST(ConsoleRestoreTest, PendingColumnOnTheLastRowScrollsTheScreen) {
  FakePlatform fake;
  // Row 1 is also the last row here, so the pending column has no row to move on to.
  testing::FakeScreen one_row(80, 1);
  Platform platform{fake.system, fake.disk, one_row, fake.keyboard};
  Console console(platform);
  console.SettleFlags();
  console.SetColours(14, 1);
  console.ClearScreen();
  console.WriteItem(Text(80, '='));
  ASSERT_EQ(console.column(), 81);
  console.Restore();
  EXPECT_EQ(one_row.scrolls, 1);
  EXPECT_EQ(one_row.RowText(1), Text(80, ' '));
  // The new row takes its attribute from the last cell of the full row, written as 14 on 1.
  EXPECT_EQ(one_row.Get(1, 1).attr, 0x1E);
  EXPECT_EQ(one_row.cursor_row, 1);
  EXPECT_EQ(one_row.cursor_col, 1);
  console.Restore();
  EXPECT_EQ(one_row.scrolls, 1);  // only once
}

}  // namespace
}  // namespace trovane
