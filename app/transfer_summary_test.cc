/*
 * Draws the summary on a fake screen and reads back the cells, the cursor and the redirected
 * output. Show prepares the console, fills the screen with dots and then writes the summary, so a
 * dot that is still there marks a cell nothing wrote to. The tests start from full-length fields
 * and then vary them with empty, short and control-byte content, since each field's length moves
 * what follows it on its row.
 */
#include "app/transfer_summary.h"

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// The rule: 5 "-", 15 C4h, 40 CDh, 15 C4h, 5 "-".
const Text kRule = Text(5, '-') + Text(15, '\xC4') + Text(40, '\xCD') +
                   Text(15, '\xC4') + Text(5, '-');
// Five bytes; with the spaces before it and the two after it, this sets the column where the right
// field starts.
const Text kKnot = "-\xC4\xCD\xC4-";

// The letters and digits differ from field to field, so two fields swapped in the layout cannot
// pass for each other.
LogFields FullFields() {
  LogFields f;
  f.Field33 = "ABCDEFGHIJKL";          // 12
  f.Field46 = "abcdefghijklmnopqrst";  // 20
  f.Field72 = "12345678";              // 8
  f.Field18 = "STUVWXYZ";              // 8
  f.Field1 = "vwxyz";                  // 5
  f.Field7 = "98765";                  // 5
  return f;
}

class TransferSummaryTest : public ::testing::Test {
 protected:
  void Show(const LogFields& fields) {
    console_.SettleFlags();
    console_.SetColours(7, 0);
    console_.ClearScreen();
    // Done after the clear and straight on the fake screen, so the console's cursor and colours
    // stay as the clear left them.
    fake_.screen.FillAll(Cell{'.', 0x07});
    ShowTransferSummary(console_, fields);
  }
  Text Row(int row, int from, int to) {
    return fake_.screen.RowText(row, from, to);
  }
  // Declared before the console, which is constructed from its platform; members are initialised
  // in this order.
  FakePlatform fake_;
  Console console_{fake_.platform};
};

TEST_F(TransferSummaryTest, FullLengthFieldsAtTheirColumns) {
  // Row 2 has the 26-column indent, 12 bytes of field (27-38), a separator of 1 + 5 + 2 (39-46)
  // and 20 bytes (47-66). Row 3's separator is 7 + 5 + 2 wide, so its right field starts at 49
  // instead of 47.
  Show(FullFields());
  EXPECT_EQ(fake_.screen.RowText(1), kRule);
  EXPECT_EQ(Row(2, 1, 26), Text(26, ' '));
  EXPECT_EQ(Row(2, 27, 38), "ABCDEFGHIJKL");
  EXPECT_EQ(Row(2, 39, 46), " " + kKnot + "  ");
  EXPECT_EQ(Row(2, 47, 66), "abcdefghijklmnopqrst");
  EXPECT_EQ(Row(2, 67, 80), Text(14, '.'));  // nothing beyond the field
  EXPECT_EQ(Row(3, 1, 26), Text(26, ' '));
  EXPECT_EQ(Row(3, 27, 34), "STUVWXYZ");
  EXPECT_EQ(Row(3, 35, 48), Text(7, ' ') + kKnot + "  ");
  EXPECT_EQ(Row(3, 49, 56), "12345678");
  EXPECT_EQ(Row(3, 57, 80), Text(24, '.'));
  EXPECT_EQ(Row(4, 27, 31), "vwxyz");
  EXPECT_EQ(Row(4, 32, 46), Text(8, ' ') + kKnot + "  ");
  EXPECT_EQ(Row(4, 47, 51), "98765");
  EXPECT_EQ(Row(4, 52, 80), Text(29, '.'));
  EXPECT_EQ(fake_.screen.RowText(5), kRule);
  EXPECT_EQ(fake_.screen.RowText(6), Text(80, '.'));
  // The middle of each separator.
  EXPECT_EQ(fake_.screen.Get(2, 42).ch, 0xCD);
  EXPECT_EQ(fake_.screen.Get(3, 44).ch, 0xCD);
  EXPECT_EQ(fake_.screen.Get(4, 42).ch, 0xCD);
  // Pending column of row 5: no line end after the closing rule.
  EXPECT_EQ(console_.row(), 5);
  // One past the last column: the 80th byte filled the row and the cursor has not wrapped yet.
  EXPECT_EQ(console_.column(), 81);
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(fake_.screen.Get(1, col).attr, 0x07);
    EXPECT_EQ(fake_.screen.Get(5, col).attr, 0x07);
  }
  EXPECT_EQ(fake_.screen.scrolls, 0);
}

TEST_F(TransferSummaryTest, AllFieldsEmpty) {
  Show(LogFields{});
  // Separators keep their width without fields, so the rows end at 26 + 8 = 34, 26 + 14 = 40 and
  // 26 + 15 = 41.
  EXPECT_EQ(Row(2, 1, 34), Text(26, ' ') + " " + kKnot + "  ");
  EXPECT_EQ(Row(2, 35, 80), Text(46, '.'));
  EXPECT_EQ(Row(3, 1, 40), Text(26, ' ') + Text(7, ' ') + kKnot + "  ");
  EXPECT_EQ(Row(3, 41, 80), Text(40, '.'));
  EXPECT_EQ(Row(4, 1, 41), Text(26, ' ') + Text(8, ' ') + kKnot + "  ");
  EXPECT_EQ(Row(4, 42, 80), Text(39, '.'));
  EXPECT_EQ(fake_.screen.RowText(5), kRule);
  EXPECT_EQ(console_.column(), 81);
}

TEST_F(TransferSummaryTest, ShortFieldsMoveTheRestLeft) {
  LogFields f = FullFields();
  f.Field33 = " AB";  // a leading space kept by the cleaning
  f.Field18 = "S";
  Show(f);
  // The field takes columns 27-29, so the separator starts at 30 and the right field at 38, nine
  // columns earlier than with 12 bytes.
  EXPECT_EQ(Row(2, 27, 37), " AB " + kKnot + "  ");
  EXPECT_EQ(Row(2, 38, 57), "abcdefghijklmnopqrst");
  EXPECT_EQ(Row(3, 27, 41), "S" + Text(7, ' ') + kKnot + "  ");
  EXPECT_EQ(Row(3, 42, 49), "12345678");
}

TEST_F(TransferSummaryTest, TabInAFieldMovesToTheNextTabStop) {
  LogFields f = FullFields();
  f.Field33 = "A\tB";
  Show(f);
  // "A" stands at 27 and the next stop is 33, so five cells are filled. They read as spaces, not
  // dots: the tab writes them.
  EXPECT_EQ(Row(2, 27, 33), "A" + Text(5, ' ') + "B");  // 28-32 spaces
  EXPECT_EQ(Row(2, 34, 41), " " + kKnot + "  ");
  EXPECT_EQ(Row(2, 42, 61), "abcdefghijklmnopqrst");
}

TEST_F(TransferSummaryTest, LineFeedInAFieldMovesTheRestDown) {
  LogFields f = FullFields();
  f.Field46 = "abc\ndef";
  Show(f);
  EXPECT_EQ(Row(2, 47, 50), "abc.");
  // The line feed also returns to column 1, so "def" gets no indent, and the later rows and the
  // closing rule land one row lower.
  EXPECT_EQ(Row(3, 1, 4), "def.");
  EXPECT_EQ(Row(4, 27, 34), "STUVWXYZ");
  EXPECT_EQ(Row(5, 27, 31), "vwxyz");
  EXPECT_EQ(fake_.screen.RowText(6), kRule);
  EXPECT_EQ(console_.row(), 6);
}

TEST_F(TransferSummaryTest, FormFeedInAFieldClearsTheWindow) {
  LogFields f = FullFields();
  f.Field1 = "v\fw";
  Show(f);
  // Everything before the FF is gone; "w" and the rest start at row 1.
  EXPECT_EQ(Row(1, 1, 1), "w");
  EXPECT_EQ(Row(1, 2, 16), Text(8, ' ') + kKnot + "  ");
  // The space after "98765" comes from the form feed's clear, which replaced the dots inside the
  // window.
  EXPECT_EQ(Row(1, 17, 22), "98765 ");
  EXPECT_EQ(fake_.screen.RowText(2), kRule);
  EXPECT_EQ(fake_.screen.RowText(3), Text(80, ' '));
  EXPECT_EQ(fake_.screen.RowText(25), Text(80, '.'));  // outside the window
}

TEST_F(TransferSummaryTest, BellBeepsAndGlyphBytesShow) {
  LogFields f = FullFields();
  f.Field72 = "\a\x01\x1B\x08";
  Show(f);
  EXPECT_EQ(fake_.screen.beeps, 1);
  // The bell takes no cell, so the other three bytes fill 49-51; the backspace byte shows as a
  // glyph and does not move the cursor.
  EXPECT_EQ(Row(3, 49, 51), "\x01\x1B\x08");
}

TEST_F(TransferSummaryTest, RedirectedOutputStream) {
  // Set before Show, so the console is set up and written to with its output already redirected.
  fake_.system.stdout_console = false;
  LogFields f = FullFields();
  Show(f);
  // The summary is gathered and handed over in one write.
  EXPECT_EQ(fake_.system.stdout_writes, 0);
  console_.Present();
  EXPECT_EQ(fake_.system.stdout_writes, 1);
  // The line end after the first rule comes from the fit rule, as WriteRule sends none; the
  // closing rule therefore ends the stream without one.
  const Text expected = kRule + "\r\n" + Text(26, ' ') + f.Field33 + " " +
                        kKnot + "  " + f.Field46 + "\r\n" + Text(26, ' ') +
                        f.Field18 + Text(7, ' ') + kKnot + "  " + f.Field72 +
                        "\r\n" + Text(26, ' ') + f.Field1 + Text(8, ' ') +
                        kKnot + "  " + f.Field7 + "\r\n" + kRule;
  EXPECT_EQ(fake_.system.stdout_bytes, expected);
  EXPECT_EQ(fake_.screen.RowText(1), Text(80, '.'));
  EXPECT_EQ(console_.output_column(), 81);
}

}  // namespace
}  // namespace trovane
