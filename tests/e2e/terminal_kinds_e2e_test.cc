// The real binary on terminals that are not a UTF-8 PC screen of 80 by 25:
// a locale whose character set is not UTF-8, a terminal that cannot place
// a cursor (TERM=dumb, no TERM), and terminals smaller than the picture.
// Read back in tmux cell by cell, and on a pty byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "pty_run.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

const std::string kPrompt = "Hit any key to return to system";
const std::string kMissingLog =
    "File not found in module TROVANE  at address 1000:0012";
// The summary's rule and separators, in code page 437 and as stand-ins.
const std::string kRule = std::string(5, '-') + std::string(15, '\xC4') +
                          std::string(40, '\xCD') + std::string(15, '\xC4') +
                          std::string(5, '-');
const std::string kAsciiRule =
    std::string(20, '-') + std::string(40, '=') + std::string(20, '-');
const std::string kSeparator = "-\xC4\xCD\xC4-";
const std::string kAsciiSeparator = "--=--";
const std::string kIndent(26, ' ');

// The summary's three data rows for kSampleLine's fields, with a
// separator, trailing blanks dropped.
std::vector<std::string> SampleRows(const std::string& separator) {
  return {kIndent + "FAX0236.FAX  " + separator + "  ACME TELEFAX GMBH 01",
          kIndent + "176203       " + separator + "  Finished",
          kIndent + "12-21        " + separator + "  14:05"};
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// No byte beyond ASCII anywhere.
bool OnlyAscii(const std::string& bytes) {
  for (char c : bytes) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

class TerminalKindsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { TROVANE_SKIP_WITHOUT_TMUX(); }

  std::vector<std::string> Env(const std::vector<std::string>& more) const {
    std::vector<std::string> env = {"BGFAX=" + dirs_.bgfax(),
                                    "MCMAIL=" + dirs_.mcmail()};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }

  TransferDirs dirs_;
};

// ---- A locale whose character set is not UTF-8 ----

TEST_F(TerminalKindsE2eTest, AsciiLocalesGetAFrameOfStandIns) {
  for (const char* locale :
       {"LC_ALL=C", "LC_ALL=POSIX", "LC_ALL=de_DE.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    TransferDirs dirs;
    dirs.WriteLog(SampleLog());
    TmuxSession tmux;
    ASSERT_TRUE(
        tmux.Start(Trovane({"01"}),
                   {"BGFAX=" + dirs.bgfax(), "MCMAIL=" + dirs.mcmail(), locale},
                   dirs.root()));
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
    EXPECT_EQ(tmux.ExitStatus(), 0);
    const PaneScreen s = tmux.Capture();
    EXPECT_EQ(s.RowBytes(1), kAsciiRule) << tmux.Dump();
    const std::vector<std::string> rows = SampleRows(kAsciiSeparator);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(TrimRight(s.RowBytes(2 + i)), rows[i]) << tmux.Dump();
    }
    EXPECT_EQ(s.RowBytes(5), kAsciiRule) << tmux.Dump();
    // The colours as ever.
    EXPECT_EQ(s.At(1, 1).PcAttribute(), 0x07);
    EXPECT_EQ(ReadFile(dirs.lastuser()), RecordFor(kSampleLine));
  }
}

TEST_F(TerminalKindsE2eTest, AsciiLocaleUsageScreen) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(Trovane({}), {"LANG=C", "LC_ALL="}, dirs_.root()));
  ASSERT_TRUE(tmux.WaitForText(16, 7, "[ Press ENTER")) << tmux.Dump();
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(1), "[ Trovane " + std::string(69, '-') + "]");
  EXPECT_EQ(s.RowBytes(5), "[ Usage ==" + std::string(69, '-') + "]");
  EXPECT_EQ(s.RowBytes(10, 1, 14), "[ where <tt> i");
  EXPECT_EQ(s.RowBytes(16, 1, 39), "----==[ Press ENTER to continue ]==----");
  EXPECT_EQ(s.At(1, 1).PcAttribute(), 0x1E);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0);
}

// Byte by byte: not one byte beyond ASCII reaches the terminal, whatever
// the fields hold.
TEST(AsciiLocalePtyTest, NoByteBeyondAscii) {
  TransferDirs dirs;
  std::string line = kSampleLine;
  line.replace(32, 12, "\xC9\xCD\xBB\xB0\xDB\x01\x10\x11\x80\xE0\xFE\xFF");
  dirs.WriteLog("first\r\n" + line + "\r\n");
  PtyProcess run({.args = {"01"},
                  .env = {"BGFAX=" + dirs.bgfax(), "MCMAIL=" + dirs.mcmail(),
                          "TERM=xterm", "LANG=C"},
                  .cwd = dirs.root()});
  const RunResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 0) << end.Describe();
  EXPECT_TRUE(OnlyAscii(end.out)) << end.Describe();
  EXPECT_NE(end.out.find("+=+##?><??# "), std::string::npos) << end.Describe();
}

// ---- A terminal that cannot place a cursor ----

// Exactly the summary's five rows as lines, in the locale's character set,
// and no escape sequence; the record is appended as ever.
TEST(DumbTerminalPtyTest, TransferAsPlainLines) {
  struct Case {
    std::vector<std::string> env;
    std::string rule, separator;
  };
  const Case cases[] = {
      {{"TERM=dumb", "LANG=C.UTF-8"},
       "-----\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
       "\u2500\u2500\u2500\u2500\u2500" +
           [] {
             std::string d;
             for (int i = 0; i < 40; ++i) d += "\u2550";
             return d;
           }() +
           "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
           "\u2500\u2500\u2500\u2500\u2500-----",
       "-\u2500\u2550\u2500-"},
      {{"TERM=dumb", "LANG=C"}, kAsciiRule, kAsciiSeparator},
      {{"LANG=C"}, kAsciiRule, kAsciiSeparator},  // no TERM at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0]);
    TransferDirs dirs;
    dirs.WriteLog(SampleLog());
    std::vector<std::string> env = c.env;
    env.push_back("BGFAX=" + dirs.bgfax());
    env.push_back("MCMAIL=" + dirs.mcmail());
    PtyProcess run({.args = {"01"},
                    .env = env,
                    .cwd = dirs.root(),
                    .output_unchanged = true});
    const RunResult end = run.Wait();
    EXPECT_EQ(end.exit_code, 0) << end.Describe();
    std::string expected = c.rule + "\r\n";
    for (const std::string& row : SampleRows(c.separator)) {
      expected += row + "\r\n";
    }
    expected += c.rule + "\r\n";
    EXPECT_EQ(end.out, expected) << end.Describe();
    EXPECT_EQ(ReadFile(dirs.lastuser()), RecordFor(kSampleLine));
  }
}

// The failure report and its prompt as lines; a key ends the wait.
TEST(DumbTerminalPtyTest, ReportAndPromptAsPlainLines) {
  TransferDirs dirs;
  PtyProcess run({.args = {"01"},
                  .env = {"BGFAX=" + dirs.bgfax(), "TERM=dumb", "LANG=C"},
                  .cwd = dirs.root(),
                  .output_unchanged = true});
  ASSERT_TRUE(run.WaitForOutput(kPrompt)) << run.output();
  // Keys typed during the pause before the prompt are thrown away: a key
  // again and again until one ends the wait (its line end follows).
  for (int i = 0; i < 20; ++i) {
    run.Type("x");
    if (run.WaitForOutput(kPrompt + "\r\n", std::chrono::milliseconds(300))) {
      break;
    }
  }
  const RunResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 53) << end.Describe();
  EXPECT_EQ(end.out, "\r\n" + kMissingLog + "\r\n\r\n" + kPrompt + "\r\n")
      << end.Describe();
}

// In tmux: the lines from the top of the pane, the terminal's own
// colours, and the shell's next output on the line below.
TEST_F(TerminalKindsE2eTest, DumbTerminalUsageScreenAsLines) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(Trovane({}) + "; printf 'bbs$ '", {"TERM=dumb"},
                         dirs_.root()));
  ASSERT_TRUE(tmux.WaitForText(16, 7, "[ Press ENTER")) << tmux.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0);
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(1), "[ Trovane " + std::string(69, '\xC4') + "]");
  EXPECT_EQ(s.RowBytes(4), std::string(80, ' '));
  EXPECT_EQ(s.RowBytes(12, 1, 21), "[ C:\\Bgfax\\Trovane 01");
  EXPECT_EQ(s.RowBytes(16, 1, 39),
            "--\xC4\xC4\xCD\xCD[ Press ENTER to continue ]\xCD\xCD\xC4\xC4--");
  EXPECT_EQ(s.RowBytes(17, 1, 5), "bbs$ ");
  EXPECT_EQ(s.At(1, 1).PcAttribute(), -1) << "no colours were set";
}

// ---- A terminal smaller than 80 by 25 ----

TEST_F(TerminalKindsE2eTest, SmallTerminalShowsTheSummaryClipped) {
  dirs_.WriteLog(SampleLog());
  TmuxSession tmux(60, 20);
  ASSERT_TRUE(tmux.Start(Trovane({"01"}), Env({}), dirs_.root()));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0);
  const PaneScreen s = tmux.Capture();
  ASSERT_EQ(s.width, 60);
  // Each row of the picture on its own row, cut at column 60: nothing
  // wrapped onto the next row, nothing scrolled.
  EXPECT_EQ(s.RowBytes(1), kRule.substr(0, 60)) << tmux.Dump();
  const std::vector<std::string> rows = SampleRows(kSeparator);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(TrimRight(s.RowBytes(2 + i)), rows[i].substr(0, 60))
        << tmux.Dump();
  }
  EXPECT_EQ(s.RowBytes(5), kRule.substr(0, 60)) << tmux.Dump();
  for (int row = 6; row <= 20; ++row) {
    EXPECT_EQ(s.RowBytes(row), std::string(60, ' ')) << row;
    EXPECT_EQ(s.At(row, 1).PcAttribute(), 0x07) << row;
  }
  EXPECT_EQ(s.cursor_row, 6);
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(ReadFile(dirs_.lastuser()), RecordFor(kSampleLine));
}

TEST_F(TerminalKindsE2eTest, ShortTerminalShowsTheTopOfTheUsageScreen) {
  TmuxSession tmux(80, 10);
  ASSERT_TRUE(tmux.Start(Trovane({}), {}, dirs_.root()));
  ASSERT_TRUE(tmux.WaitForText(10, 1, "[ where \xAEtt\xAF")) << tmux.Dump();
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(1), "[ Trovane " + std::string(69, '\xC4') + "]");
  EXPECT_EQ(s.RowBytes(5, 1, 10), "[ Usage \xCD\xCD");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0);
  // The rows below 10 never scrolled the picture; only the end moved it up
  // one row, for the cursor's clean row (its place, row 17, is below the
  // terminal).
  const PaneScreen end = tmux.Capture();
  EXPECT_EQ(end.RowBytes(1, 1, 10), "[ A BGFAX ") << tmux.Dump();
  EXPECT_EQ(end.RowBytes(4, 1, 10), "[ Usage \xCD\xCD") << tmux.Dump();
  EXPECT_EQ(end.RowBytes(10), std::string(80, ' ')) << tmux.Dump();
  EXPECT_EQ(end.cursor_row, 10);
  EXPECT_EQ(end.cursor_col, 1);
}

// At the end of every run the shell's prompt starts on a clean row, also
// where the picture's cursor place is below the terminal's last row: the
// picture's rows stay whole above it.
struct SmallEnd {
  const char* name;
  int width, height;
  bool transfer;  // else the usage run, ended by a key
  // The picture's row that ends up right above the prompt: how it starts
  // and how long it is on the terminal.
  const char* above_start;
  size_t above_length;
};

class SmallTerminalEndTest : public TerminalKindsE2eTest,
                             public ::testing::WithParamInterface<SmallEnd> {};

TEST_P(SmallTerminalEndTest, ThePromptStartsOnACleanRow) {
  const SmallEnd c = GetParam();
  dirs_.WriteLog(SampleLog());
  TmuxSession tmux(c.width, c.height);
  ASSERT_TRUE(tmux.Start(Trovane({c.transfer ? "01" : ""}) + "; printf 'bbs$ '",
                         Env({}), dirs_.root()));
  if (!c.transfer) {
    ASSERT_TRUE(tmux.WaitFor([&](const PaneScreen& s) {
      return s.RowBytes(c.height, 1, 8) != std::string(8, ' ');
    })) << tmux.Dump();
    tmux.SendKeys({"Enter"});
  }
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(c.height), "bbs$" + std::string(c.width - 4, ' '))
      << tmux.Dump();
  EXPECT_EQ(s.cursor_row, c.height);
  EXPECT_EQ(s.cursor_col, 6);
  // The row above the prompt: the picture's, uncut by the prompt.
  const std::string above = TrimRight(s.RowBytes(c.height - 1));
  const std::string start = c.above_start;
  EXPECT_EQ(above.substr(0, start.size()), start) << tmux.Dump();
  EXPECT_EQ(above.size(), c.above_length) << tmux.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallTerminalEndTest,
    ::testing::Values(
        SmallEnd{"usage_50x10", 50, 10, false, "[ where \xAEtt\xAF", 50},
        SmallEnd{"usage_80x16", 80, 16, false, "--\xC4\xC4\xCD\xCD[ Press", 39},
        SmallEnd{"transfer_50x5", 50, 5, true, "-----\xC4", 50},
        SmallEnd{"transfer_80x5", 80, 5, true, "-----\xC4", 80}),
    [](const ::testing::TestParamInfo<SmallEnd>& info) {
      return std::string(info.param.name);
    });

// ---- Cursor moves ----

// One move per row of the cleared screen and the summary, not one per
// glyph beyond ASCII; the cursor given back with one more.
TEST(CursorMovesPtyTest, SummaryNeedsAboutOneMovePerRow) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  PtyProcess run({.args = {"01"},
                  .env = {"BGFAX=" + dirs.bgfax(), "MCMAIL=" + dirs.mcmail(),
                          "TERM=xterm", "LANG=C.UTF-8"},
                  .cwd = dirs.root()});
  const RunResult end = run.Wait();
  ASSERT_EQ(end.exit_code, 0) << end.Describe();
  size_t moves = 0;
  for (size_t at = end.out.find("\x1b["); at != std::string::npos;
       at = end.out.find("\x1b[", at + 1)) {
    const size_t final_byte = end.out.find_first_of("Hmhl", at + 2);
    if (final_byte != std::string::npos && end.out[final_byte] == 'H') {
      ++moves;
    }
  }
  EXPECT_LE(moves, 25u + 1u) << end.Describe();
  std::cout << "bytes sent for the transfer's screen: " << end.out.size()
            << ", cursor moves: " << moves << "\n";
}

}  // namespace
}  // namespace trovane::e2e
