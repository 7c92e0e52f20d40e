// Logs of at most three bytes, each one of the bytes that steer the
// reading (NUL, LF, CR, 1Ah) or plain text (a space, a letter, FFh): every
// such log is read as the plain reading reads it, with every scan and at
// every block size, whether it ends with a last line or past the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faxlog/line_reader.h"
#include "tests/support/reference_line_reader.h"

namespace trovane {
namespace {

using testing::kEveryScans;
using testing::MemorySource;
using testing::NamedScans;
using testing::ReadInBlocksOf;
using testing::ReferenceReadLastLine;

const char kBytes[] = {0x00, 0x0A, 0x0D, 0x1A, 0x20, 0x41, char(0xFF)};

std::vector<Text> ShortLogs() {
  std::vector<Text> logs{Text()};
  for (size_t from = 0; from < logs.size(); ++from) {
    if (logs[from].size() == 3) break;
    for (char byte : kBytes) logs.push_back(logs[from] + byte);
  }
  return logs;
}

std::string Shown(const Text& log) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = log.empty() ? "empty" : "";
  for (unsigned char byte : log) {
    if (!shown.empty()) shown += ' ';
    shown += kHex[byte >> 4];
    shown += kHex[byte & 15];
  }
  return shown;
}

TEST(ShortLogTest, EveryLogOfUpToThreeBytesIsReadAsThePlainReadingReadsIt) {
  const std::vector<Text> logs = ShortLogs();
  ASSERT_EQ(logs.size(), 1u + 7u + 49u + 343u);
  int last_lines = 0;
  for (const Text& log : logs) {
    const LastLineResult plain = ReferenceReadLastLine(log);
    if (plain.outcome == LastLineResult::Outcome::kLastLine) ++last_lines;
    for (const NamedScans& scans : kEveryScans) {
      for (size_t block_size :
           {size_t{1}, size_t{2}, size_t{3}, size_t{4096}, kHostBlockSize}) {
        MemorySource source(log);
        const LastLineResult got =
            ReadInBlocksOf(source, block_size, scans.scans);
        const std::string where = Shown(log) + ", blocks of " +
                                  std::to_string(block_size) + ", " +
                                  scans.name;
        EXPECT_EQ(got.outcome, plain.outcome) << where;
        EXPECT_EQ(got.line, plain.line) << where;
      }
    }
  }
  // Both endings are among them: these logs are no table of one answer.
  EXPECT_GT(last_lines, 0);
  EXPECT_LT(last_lines, int(logs.size()));
}

}  // namespace
}  // namespace trovane
