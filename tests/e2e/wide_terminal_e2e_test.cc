// The real binary on terminals larger than the PC's 80 by 25: the PC's
// screen at the terminal's top left, laid out for 80 columns whatever the
// width, the cursor given back as on an 80-column screen, and the rest of
// the terminal blank. Read back in tmux cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmux_harness.h"
#include "transfer_files.h"
#include "usage_lines.h"

namespace trovane::e2e {
namespace {

const std::string kRule = std::string(5, '-') + std::string(15, '\xC4') +
                          std::string(40, '\xCD') + std::string(15, '\xC4') +
                          std::string(5, '-');
const std::string kSeparator = "-\xC4\xCD\xC4-";
const std::string kIndent(26, ' ');
const std::string kPrompt = UsagePrompt();

struct Size {
  int width;
  int height;
};

std::string Padded(const std::string& text, int width) {
  return text + std::string(width - text.size(), ' ');
}

class WideTerminalE2eTest : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override { TROVANE_SKIP_WITHOUT_TMUX(); }

  std::vector<std::string> Env() const {
    return {"BGFAX=" + dirs_.bgfax(), "MCMAIL=" + dirs_.mcmail()};
  }

  TransferDirs dirs_;
};

// The summary in rows 1 to 5 exactly as on the PC, every other cell of the
// terminal blank, and the cursor at the start of row 6; what the shell
// writes next starts there and leaves the closing rule whole.
TEST_P(WideTerminalE2eTest, SummaryAsOnThePcAndTheCursorOnRowSix) {
  const Size size = GetParam();
  dirs_.WriteLog(SampleLog());
  // Something of the shell's on the terminal first, across its width.
  TmuxSession tmux(size.width, size.height);
  ASSERT_TRUE(tmux.Start("printf '%*s' " + std::to_string(size.width * 3) +
                             " '' | tr ' ' '#'; " + Trovane({"01"}) +
                             " && printf 'bbs$ '",
                         Env(), dirs_.root()));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0) << tmux.Dump();
  const PaneScreen s = tmux.Capture();
  ASSERT_EQ(s.width, size.width);
  EXPECT_EQ(s.RowBytes(1), Padded(kRule, size.width)) << tmux.Dump();
  const std::vector<std::string> rows = {
      kIndent + "FAX0236.FAX  " + kSeparator + "  ACME TELEFAX GMBH 01",
      kIndent + "176203       " + kSeparator + "  Finished",
      kIndent + "12-21        " + kSeparator + "  14:05"};
  for (int i = 0; i < 3; ++i) {
    const std::string row = s.RowBytes(2 + i);
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), rows[i])
        << "row " << 2 + i << "\n"
        << tmux.Dump();
  }
  EXPECT_EQ(s.RowBytes(5), Padded(kRule, size.width)) << tmux.Dump();
  EXPECT_EQ(s.RowBytes(6), Padded("bbs$", size.width)) << tmux.Dump();
  for (int row = 7; row <= size.height; ++row) {
    EXPECT_EQ(s.RowBytes(row), std::string(size.width, ' ')) << row;
  }
  EXPECT_EQ(s.cursor_row, 6);
  EXPECT_EQ(s.cursor_col, 6);
  EXPECT_EQ(ReadFile(dirs_.lastuser()), RecordFor(kSampleLine));
}

// Without the shell's output the cursor itself stands at row 6, column 1.
TEST_P(WideTerminalE2eTest, CursorAtRowSixColumnOneAfterATransfer) {
  const Size size = GetParam();
  dirs_.WriteLog(SampleLog());
  TmuxSession tmux(size.width, size.height);
  ASSERT_TRUE(tmux.Start(Trovane({"01"}), Env(), dirs_.root()));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  const PaneScreen s = tmux.Capture();
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_row, 6) << tmux.Dump();
  EXPECT_EQ(s.cursor_col, 1) << tmux.Dump();
}

// The usage screen's 80-column lines each take one row; the cursor ends at
// row 17, column 1.
TEST_P(WideTerminalE2eTest, UsageScreenRowsAsOnThePc) {
  const Size size = GetParam();
  TmuxSession tmux(size.width, size.height);
  ASSERT_TRUE(tmux.Start(Trovane({}), {}, dirs_.root()));
  ASSERT_TRUE(tmux.WaitForText(16, 1, kPrompt)) << tmux.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  const PaneScreen s = tmux.Capture();
  const std::vector<std::string> lines = UsageLines(/*help=*/false);
  for (int row = 1; row <= 16; ++row) {
    EXPECT_EQ(s.RowBytes(row), Padded(lines[row - 1], size.width))
        << "row " << row << "\n"
        << tmux.Dump();
  }
  EXPECT_EQ(s.cursor_row, 17);
  EXPECT_EQ(s.cursor_col, 1);
}

INSTANTIATE_TEST_SUITE_P(Widths, WideTerminalE2eTest,
                         ::testing::Values(Size{81, 25}, Size{100, 30},
                                           Size{120, 30}, Size{132, 43},
                                           Size{200, 50}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace trovane::e2e
