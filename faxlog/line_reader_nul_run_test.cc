// Logs with long runs of NUL bytes: what a file system leaves in a log that
// was being written when the machine went down (preallocated blocks read
// back as 00h), or a log that another program padded. NULs vanish from the
// lines and do not count towards the line limit, so such a stretch is read
// through whatever its length, and it must be read through at the speed of
// ordinary lines, not one search per byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "faxlog/line_reader.h"
#include "tests/support/reference_line_reader.h"

namespace trovane {
namespace {

using Outcome = LastLineResult::Outcome;

// A log made up on the fly: `head`, then `nuls` NUL bytes, then `tail`,
// without holding the NULs in memory.
class NulRunSource : public ByteSource {
 public:
  NulRunSource(Text head, size_t nuls, Text tail)
      : head_(std::move(head)), nuls_(nuls), tail_(std::move(tail)) {}

  DosError Read(char* buffer, size_t n, size_t* got) override {
    size_t total = head_.size() + nuls_ + tail_.size();
    size_t count = std::min(n, total - position_);
    for (size_t i = 0; i < count;) {
      size_t at = position_ + i;
      if (at < head_.size()) {
        size_t take = std::min(count - i, head_.size() - at);
        std::memcpy(buffer + i, head_.data() + at, take);
        i += take;
      } else if (at < head_.size() + nuls_) {
        size_t take = std::min(count - i, head_.size() + nuls_ - at);
        std::memset(buffer + i, 0, take);
        i += take;
      } else {
        size_t from = at - head_.size() - nuls_;
        size_t take = std::min(count - i, tail_.size() - from);
        std::memcpy(buffer + i, tail_.data() + from, take);
        i += take;
      }
    }
    position_ += count;
    *got = count;
    return {};
  }

 private:
  Text head_;
  size_t nuls_;
  Text tail_;
  size_t position_ = 0;
};

struct NulRunCase {
  const char* what;
  Text head;
  size_t nuls;
  Text tail;
};

void PrintTo(const NulRunCase& c, std::ostream* os) {
  *os << c.what;
}

class NulRunTest : public ::testing::TestWithParam<NulRunCase> {};

// Where the run meets the bytes around it, at block ends of every kind,
// the reading agrees with the plain one.
TEST_P(NulRunTest, AgreesWithThePlainReading) {
  const NulRunCase& c = GetParam();
  const Text whole = c.head + Text(c.nuls, '\0') + c.tail;
  const LastLineResult want = testing::ReferenceReadLastLine(whole);
  for (const testing::NamedScans& scans : testing::kEveryScans) {
    for (size_t block_size : {size_t(1), size_t(3), size_t(63), size_t(64),
                              size_t(65), size_t(4096), kHostBlockSize}) {
      NulRunSource source(c.head, c.nuls, c.tail);
      LastLineResult got =
          testing::ReadInBlocksOf(source, block_size, scans.scans);
      EXPECT_EQ(got.outcome, want.outcome)
          << c.what << ", blocks of " << block_size << ", " << scans.name;
      EXPECT_EQ(got.line, want.line)
          << c.what << ", blocks of " << block_size << ", " << scans.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NulRunTest,
    ::testing::Values(
        NulRunCase{"a run inside a line joins its halves", "A\r\nB", 5000,
                   "C\r\n"},
        NulRunCase{"a run as a line of its own is an empty line", "A\r\n", 5000,
                   "\r\n"},
        NulRunCase{"a run after LF: the CR after it ends the line", "A\r\nB\n",
                   300, "\rC"},
        NulRunCase{"a run between CR and LF: the LF stays in the next line",
                   "A\r\nB\r", 200, "\nC"},
        NulRunCase{"a run at the end of the log", "A\r\nB\r\n", 70000, ""},
        NulRunCase{"a run before the 1Ah", "A\r\nB", 1000,
                   "\x1a"
                   "C\r\n"},
        NulRunCase{"a run longer than the line limit counts for nothing",
                   "A\r\nB", 100000, "C\r\n"},
        NulRunCase{"bytes around the run still count towards the limit",
                   "A\r\n" + Text(20000, 'x'), 100000,
                   Text(12767, 'y') + "\r\n"},
        NulRunCase{"one byte short of the limit", "A\r\n" + Text(20000, 'x'),
                   100000, Text(12766, 'y') + "\r\n"}));

// Hundreds of megabytes of NULs, as a log damaged by a crash can hold,
// take a moment, not minutes: well under the time the run would get.
TEST(NulRunTest, AHugeRunIsReadThroughQuickly) {
  const size_t kNuls = size_t(256) << 20;
  NulRunSource source("FIRST\r\nSECOND ", kNuls, "HALF\r\nLAST\r\n");
  auto start = std::chrono::steady_clock::now();
  LastLineResult got = testing::ReadInBlocksOf(source, kHostBlockSize);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.outcome, Outcome::kLastLine);
  EXPECT_EQ(got.line, "LAST");
  // About 2 ns a byte even in an unoptimised build with sanitizers; one
  // search per NUL took over 100 ns a byte even in an optimised one.
  EXPECT_LT(took, std::chrono::seconds(8))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
      << " ms";
}

}  // namespace
}  // namespace trovane
