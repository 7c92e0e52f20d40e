// The transfer run's screen in a real terminal: the cleared screen, the
// summary, and the pictures of code page 437 bytes that reach the screen
// from the fields of the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmux_harness.h"

namespace trovane::e2e {
namespace {

const std::string kRule = std::string(5, '-') + std::string(15, '\xC4') +
                          std::string(40, '\xCD') + std::string(15, '\xC4') +
                          std::string(5, '-');

// A log line with the six fields at their columns (1, 7, 18, 33, 46, 72)
// and blanks between them.
std::string LogLine(const std::string& f1, const std::string& f7,
                    const std::string& f18, const std::string& f33,
                    const std::string& f46, const std::string& f72) {
  std::string line(79, ' ');
  line.replace(0, f1.size(), f1);
  line.replace(6, f7.size(), f7);
  line.replace(17, f18.size(), f18);
  line.replace(32, f33.size(), f33);
  line.replace(45, f46.size(), f46);
  line.replace(71, f72.size(), f72);
  return line;
}

class TransferScreenE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { TROVANE_SKIP_WITHOUT_TMUX(); }

  // Runs a transfer for task 01 on a log whose last line is `last`, then
  // the rest of the script (`after`).
  PaneScreen Transfer(const std::string& last, const std::string& after = "") {
    WriteFile(dir_.File("FAXIN.LOG"), "first line\r\n" + last + "\r\n");
    EXPECT_TRUE(tmux_.Start(Trovane({"01"}) + after,
                            {"BGFAX=" + dir_.path(), "MCMAIL=" + dir_.path()},
                            dir_.path()));
    EXPECT_TRUE(tmux_.WaitForExit()) << tmux_.Dump();
    EXPECT_EQ(tmux_.ExitStatus(), 0) << tmux_.Dump();
    return tmux_.Capture();
  }

  ScratchDir dir_;
  TmuxSession tmux_;
};

TEST_F(TransferScreenE2eTest, SummaryOnTheClearedScreen) {
  const PaneScreen s =
      Transfer(LogLine("12-21", "14:05", "  176203", "FAX0236.FAX",
                       "+1 212 555 0147", "Finished"));
  EXPECT_EQ(s.RowBytes(1), kRule);
  EXPECT_EQ(s.RowBytes(2, 1, 46),
            std::string(26, ' ') + "FAX0236.FAX  -\xC4\xCD\xC4-  ");
  EXPECT_EQ(s.RowBytes(2, 47, 66), "+1 212 555 0147     ");
  EXPECT_EQ(s.RowBytes(3, 27, 56), "176203       -\xC4\xCD\xC4-  Finished  ");
  EXPECT_EQ(s.RowBytes(4, 27, 51), "12-21        -\xC4\xCD\xC4-  14:05");
  EXPECT_EQ(s.RowBytes(5), kRule);
  // Everything in light grey on black, the rows below cleared in it.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(s.At(row, col).PcAttribute(), 0x07)
          << "row " << row << " col " << col;
    }
    if (row >= 6) {
      EXPECT_EQ(s.RowBytes(row), std::string(80, ' ')) << row;
    }
  }
  // The cursor shows at the start of the row below the closing rule, so
  // the shell's next output leaves the rule whole.
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_row, 6);
  EXPECT_EQ(s.cursor_col, 1);
}

// What the shell writes after the run (its prompt, say) starts on the row
// below the summary and leaves the closing rule whole.
TEST_F(TransferScreenE2eTest, ShellOutputAfterTheRunStartsBelowTheSummary) {
  const PaneScreen s =
      Transfer(LogLine("12-21", "14:05", "  176203", "FAX0236.FAX",
                       "+1 212 555 0147", "Finished"),
               "; printf 'bbs$ '");
  EXPECT_EQ(s.RowBytes(5), kRule) << tmux_.Dump();
  EXPECT_EQ(s.RowBytes(6, 1, 10), "bbs$      ") << tmux_.Dump();
  EXPECT_EQ(s.cursor_row, 6);
  EXPECT_EQ(s.cursor_col, 6);
}

// Every byte that a log field can carry to the screen as a glyph: 01h-06h,
// 08h, 0Eh-19h, 1Bh and 7Fh-FFh. (1Ah would end the log's data; the other
// control bytes act on the cursor.)
std::vector<uint8_t> GlyphBytes() {
  std::vector<uint8_t> bytes;
  for (int b = 0x01; b <= 0x06; ++b) bytes.push_back(static_cast<uint8_t>(b));
  bytes.push_back(0x08);
  for (int b = 0x0E; b <= 0x19; ++b) bytes.push_back(static_cast<uint8_t>(b));
  bytes.push_back(0x1B);
  for (int b = 0x7F; b <= 0xFF; ++b) bytes.push_back(static_cast<uint8_t>(b));
  return bytes;
}

class GlyphTest : public TransferScreenE2eTest,
                  public ::testing::WithParamInterface<int> {};

// One run carries 58 bytes in its six fields (5 + 5 + 8 + 12 + 20 + 8);
// three runs cover them all.
TEST_P(GlyphTest, FieldBytesShowAsTheirPictures) {
  const std::vector<uint8_t> all = GlyphBytes();
  const size_t first = static_cast<size_t>(GetParam()) * 58;
  std::string take;
  for (size_t i = first; i < first + 58; ++i) {
    take += static_cast<char>(all[i % all.size()]);
  }
  const std::string f1 = take.substr(0, 5), f7 = take.substr(5, 5),
                    f18 = take.substr(10, 8), f33 = take.substr(18, 12),
                    f46 = take.substr(30, 20), f72 = take.substr(50, 8);
  const PaneScreen s = Transfer(LogLine(f1, f7, f18, f33, f46, f72));
  EXPECT_EQ(s.RowBytes(2, 27, 38), f33);
  EXPECT_EQ(s.RowBytes(2, 47, 66), f46);
  EXPECT_EQ(s.RowBytes(3, 27, 34), f18);
  EXPECT_EQ(s.RowBytes(3, 49, 56), f72);
  EXPECT_EQ(s.RowBytes(4, 27, 31), f1);
  EXPECT_EQ(s.RowBytes(4, 47, 51), f7);
  EXPECT_EQ(s.RowBytes(5), kRule) << "nothing moved the rows";
  // No glyph is missing from the terminal's picture.
  for (int row = 2; row <= 4; ++row) {
    for (int col = 27; col <= 66; ++col) {
      EXPECT_NE(s.At(row, col).ch, 0) << "row " << row << " col " << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, GlyphTest, ::testing::Values(0, 1, 2));

// Some pictures spelled out, so that a wrong entry in the shared table
// cannot hide behind the read-back through the same table.
TEST_F(TransferScreenE2eTest, PicturesSpelledOut) {
  const PaneScreen s =
      Transfer(LogLine("\x01\x7F\xB3\xC4\xCD", "\xAE\xAF\xFF\xE0\xFE",
                       "\x13\x18\x1B\x08\x0E", "\xB0\xDB\x9E\xF9", "", ""));
  struct Spot {
    int row, col;
    const char* utf8;
  };
  const Spot spots[] = {
      {4, 27, "\xE2\x98\xBA"},  // 01h ☺
      {4, 28, "\xE2\x8C\x82"},  // 7Fh ⌂
      {4, 29, "\xE2\x94\x82"},  // B3h │
      {4, 30, "\xE2\x94\x80"},  // C4h ─
      {4, 31, "\xE2\x95\x90"},  // CDh ═
      {4, 47, "\xC2\xAB"},      // AEh «
      {4, 48, "\xC2\xBB"},      // AFh »
      {4, 49, "\xC2\xA0"},      // FFh no-break space
      {4, 50, "\xCE\xB1"},      // E0h α
      {4, 51, "\xE2\x96\xA0"},  // FEh ■
      {3, 27, "\xE2\x80\xBC"},  // 13h ‼
      {3, 28, "\xE2\x86\x91"},  // 18h ↑
      {3, 29, "\xE2\x86\x90"},  // 1Bh ←
      {3, 30, "\xE2\x97\x98"},  // 08h ◘
      {3, 31, "\xE2\x99\xAB"},  // 0Eh ♫
      {2, 27, "\xE2\x96\x91"},  // B0h ░
      {2, 28, "\xE2\x96\x88"},  // DBh █
      {2, 29, "\xE2\x82\xA7"},  // 9Eh ₧
      {2, 30, "\xE2\x88\x99"},  // F9h ∙
  };
  for (const Spot& spot : spots) {
    EXPECT_EQ(s.At(spot.row, spot.col).glyph, spot.utf8)
        << "row " << spot.row << " col " << spot.col;
  }
}

}  // namespace
}  // namespace trovane::e2e
