// Help asked for into a pipe or a file, with the real program: the usage
// text in the locale's encoding, one line each, and an end without a key.
// On a terminal, and without an argument, the usage screen stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.h"
#include "tmux_harness.h"
#include "usage_lines.h"

namespace trovane::e2e {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// U+2500, U+2550, U+00AB, U+00BB in UTF-8; then what the variables hold.
const std::string kUtf8Text =
    Joined(UsageLines(/*help=*/true, {"\xE2\x94\x80", "\xE2\x95\x90",
                                      "\xC2\xAB", "\xC2\xBB"})) +
    Joined(HelpTrailer());
const std::string kAsciiText =
    Joined(UsageLines(/*help=*/true, {"-", "=", "<", ">"})) +
    Joined(HelpTrailer());

TEST(HelpTextE2eTest, IntoAFileInTheLocalesEncoding) {
  struct Case {
    std::string locale;
    const std::string& text;
  };
  const Case cases[] = {{"LANG=C.UTF-8", kUtf8Text},
                        {"LC_ALL=en_US.UTF-8", kUtf8Text},
                        {"LANG=C", kAsciiText},
                        {"LANG=de_DE.ISO-8859-1", kAsciiText}};
  for (const Case& c : cases) {
    for (const char* request : {"--help", "-h", "-?", "/?"}) {
      SCOPED_TRACE(c.locale + " " + request);
      const RunResult run =
          RunTrovane(RunOptions{.args = {request}, .env = {c.locale}});
      EXPECT_EQ(run.exit_code, 0) << run.Describe();
      EXPECT_EQ(run.out, c.text) << run.Describe();
      EXPECT_EQ(run.err, "");
    }
  }
}

// In a terminal, through a pipe: the text shows on the terminal below what
// was there (no clear), and the run ends without a key.
TEST(HelpTextE2eTest, IntoAPipeNeitherClearsNorWaits) {
  TROVANE_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  TmuxSession tmux(80, 25);
  ASSERT_TRUE(tmux.Start(
      "echo before; " + Trovane({"--help"}) + " | cat; echo \"status $?\"", {},
      dir.path()));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(1, 1, 7), "before ") << tmux.Dump();
  const std::vector<std::string> lines = UsageLines(/*help=*/true);
  for (int i = 0; i < 16; ++i) {
    std::string row = s.RowBytes(2 + i);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, lines[i]) << "row " << 2 + i << "\n" << tmux.Dump();
  }
  const std::vector<std::string> trailer = HelpTrailer();
  for (size_t i = 0; i < trailer.size(); ++i) {
    std::string row = s.RowBytes(18 + int(i));
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, trailer[i]) << "row " << 18 + i << "\n" << tmux.Dump();
  }
  EXPECT_EQ(s.RowBytes(18 + int(trailer.size()), 1, 9), "status 0 ")
      << tmux.Dump();
}

// Without an argument, into a file, it is the usage run as ever: the lines
// in code page 437 with CR LF, and its key read from standard input.
TEST(HelpTextE2eTest, NoArgumentIntoAFileIsTheUsageRun) {
  const RunResult run =
      RunTrovane(RunOptions{.args = {}, .env = {"LANG=C.UTF-8"}});
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  std::string expected;
  for (const std::string& l : UsageLines(/*help=*/false)) {
    expected += l + "\r\n";
  }
  EXPECT_EQ(run.out, expected);
}

}  // namespace
}  // namespace trovane::e2e
