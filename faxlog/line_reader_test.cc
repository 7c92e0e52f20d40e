/*
 * Checks the line reader on fixed logs whose results are written out by hand. A test wraps a log
 * in a byte source, lets ReadInBlocksOf pull it through the reader in blocks of a chosen size, and
 * compares the outcome, the line or the failing step with the expected value. The tables are also
 * held against the plain reference reading, so the two readers and the written rules have to
 * agree. A source keeps its read position, so each reading gets a new one. With glibc, two more
 * sources sample the heap at each read to show that the reader's memory use stays flat.
 */
#include "faxlog/line_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/reference_line_reader.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace trovane {
namespace {

using Outcome = LastLineResult::Outcome;
using testing::kEveryScans;
using testing::MemorySource;
using testing::NamedScans;
using testing::ReadInBlocksOf;
using testing::ReferenceReadLastLine;

// The length has to be given: built from the literal alone, the text would stop at the NUL and
// come out empty.
const Text kNul("\0", 1);

// Builds a new source for each call, so a reading starts at the first byte of the log whatever was
// read before. Without the third argument the reader gets a default LineScans.
LastLineResult ReadWithBlocks(const Text& log, size_t block_size,
                              LineScans scans = {}) {
  MemorySource source(log);
  return ReadInBlocksOf(source, block_size, scans);
}

// Block sizes that put block ends everywhere, and the real one.
const size_t kBlockSizes[] = {1, 2, 3, 5, 7, 16, 64, kHostBlockSize};

// The line is compared for every outcome, not only for kLastLine: the kPastEnd rows hold an empty
// text, so a reader that runs past the end must not hand back the line it read before.
struct LogCase {
  const char* what;
  Text log;
  Outcome outcome;
  Text line;  // the last line, for kLastLine
};

// GoogleTest finds this overload through the namespace of the type and prints the description in
// place of the raw bytes of the struct.
void PrintTo(const LogCase& c, std::ostream* os) {
  *os << c.what;
}

class LogEndingTest : public ::testing::TestWithParam<LogCase> {};

// Small blocks matter most here. In blocks of one byte, a CR and its LF, or an LF and the CR it
// turns into data, come from different reads, so the state between bytes has to survive the change
// of block.
TEST_P(LogEndingTest, GivesTheLastLine) {
  const LogCase& c = GetParam();
  for (const NamedScans& scans : kEveryScans) {
    for (size_t block_size : kBlockSizes) {
      LastLineResult got = ReadWithBlocks(c.log, block_size, scans.scans);
      EXPECT_EQ(got.outcome, c.outcome)
          << c.what << ", blocks of " << block_size << ", " << scans.name;
      EXPECT_EQ(got.line, c.line)
          << c.what << ", blocks of " << block_size << ", " << scans.name;
      // Running out of log belongs to the line read, not to the end-of-file test: a log of one
      // line fails when the second line is asked for.
      if (c.outcome == Outcome::kPastEnd) {
        EXPECT_EQ(got.step, ReadStep::kLineRead) << c.what;
      }
    }
  }
  // The plain reading agrees.
  LastLineResult reference = ReferenceReadLastLine(c.log);
  // Ties the reference to the same table. The comparisons that take their expected value from the
  // reference rest on this.
  EXPECT_EQ(reference.outcome, c.outcome) << c.what << " (reference)";
  EXPECT_EQ(reference.line, c.line) << c.what << " (reference)";
}

// The reader reads two lines before it first tests for the end, so "A" CR LF is past the end,
// while one NUL more begins a second line, which is empty. A CR takes only an LF directly behind
// it: in B CR CR LF the first CR ends B, and the second ends an empty line and takes the LF. After
// an LF a CR is data, but a NUL between them, though dropped, cancels that. Literals are split
// after 1Ah where a letter such as C follows, because the hex escape would swallow it.
INSTANTIATE_TEST_SUITE_P(
    Endings, LogEndingTest,
    ::testing::Values(
        LogCase{"two lines with CR LF", "A\r\nB\r\n", Outcome::kLastLine, "B"},
        LogCase{"last line without a line end", "A\r\nB", Outcome::kLastLine,
                "B"},
        LogCase{"1Ah after the last CR LF", "A\r\nB\r\n\x1a",
                Outcome::kLastLine, "B"},
        LogCase{"text behind the 1Ah is never read",
                "A\r\nB\r\n\x1a"
                "C\r\nD\r\n",
                Outcome::kLastLine, "B"},
        LogCase{"1Ah right after the line", "A\r\nB\x1a more text",
                Outcome::kLastLine, "B"},
        LogCase{"CR LF CR LF: an empty last line", "A\r\nB\r\n\r\n",
                Outcome::kLastLine, ""},
        LogCase{"CR LF then spaces", "A\r\nB\r\n   ", Outcome::kLastLine,
                "   "},
        LogCase{"CR LF then LF: a line of one LF", "A\r\nB\r\n\n",
                Outcome::kLastLine, "\n"},
        LogCase{"lone CR ends a line", "A\rB\r", Outcome::kLastLine, "B"},
        LogCase{"byte after a lone CR starts the next line", "A\rB\rC",
                Outcome::kLastLine, "C"},
        LogCase{"LF CR stays in the line", "A\r\nB\n\rC\r\n",
                Outcome::kLastLine, "B\n\rC"},
        LogCase{"LF LF CR: the CR is data", "A\r\nB\n\n\rC\r\n",
                Outcome::kLastLine, "B\n\n\rC"},
        LogCase{"LF x CR: the CR ends the line", "A\r\nB\nx\rC",
                Outcome::kLastLine, "C"},
        LogCase{"LF NUL CR: the NUL ends After-LF", "A\r\nB\n" + kNul + "\r",
                Outcome::kLastLine, "B\n"},
        LogCase{"NUL bytes vanish", "A\r\nA" + kNul + "B\r\n",
                Outcome::kLastLine, "AB"},
        LogCase{"a line of NULs only is empty", "A\r\n" + kNul + kNul,
                Outcome::kLastLine, ""},
        LogCase{"CR CR LF: the second CR ends an empty line with its LF",
                "A\r\nB\r\r\n", Outcome::kLastLine, ""},
        LogCase{"CR LF LF: LF is the next line's data", "A\r\n\nB\r\n",
                Outcome::kLastLine, "\nB"},
        LogCase{"three lines", "ONE\r\nTWO\r\nTHREE\r\n", Outcome::kLastLine,
                "THREE"},
        LogCase{"empty log", "", Outcome::kPastEnd, ""},
        LogCase{"log beginning with 1Ah",
                "\x1a"
                "A\r\nB\r\n",
                Outcome::kPastEnd, ""},
        LogCase{"one line with CR LF", "A\r\n", Outcome::kPastEnd, ""},
        LogCase{"one line without a line end", "A", Outcome::kPastEnd, ""},
        LogCase{"one line then 1Ah",
                "A\r\n\x1a"
                "B\r\n",
                Outcome::kPastEnd, ""},
        LogCase{"LF line ends only: a single line", "A\nB\nC\n",
                Outcome::kPastEnd, ""},
        LogCase{"one empty line", "\r\n", Outcome::kPastEnd, ""},
        LogCase{"two empty lines", "\r\n\r\n", Outcome::kLastLine, ""},
        LogCase{"a NUL is a first byte", "A\r\n" + kNul, Outcome::kLastLine,
                ""}));

// The characters run from '!' to 'z' and so hold no steering byte. As neighbours differ, a piece
// lost, doubled or swapped at a block end changes the text.
TEST(LineReaderTest, LongLineComesWhole) {
  Text line300;
  for (int i = 0; i < 300; ++i) line300 += char('!' + i % 90);
  for (size_t block_size : kBlockSizes) {
    EXPECT_EQ(ReadWithBlocks("A\r\n" + line300 + "\r\n", block_size).line,
              line300);
  }
}

TEST(LineReaderTest, ManyLines) {
  // More lines than DOS's line store of 101 slots held; the last one is
  // returned all the same.
  for (int count : {2, 100, 101, 102, 5000}) {
    Text log;
    for (int i = 1; i <= count; ++i)
      log += "LINE " + std::to_string(i) + "\r\n";
    for (size_t block_size : kBlockSizes) {
      LastLineResult got = ReadWithBlocks(log, block_size);
      EXPECT_EQ(got.outcome, Outcome::kLastLine);
      // The number in the text shows which line came back, so stopping one line early or late is
      // noticed.
      EXPECT_EQ(got.line, "LINE " + std::to_string(count))
          << count << " lines, blocks of " << block_size;
    }
  }
}

// Holds no expected line, as the texts run to some 32 KB; the test takes the line from the
// reference instead.
struct LimitCase {
  const char* what;
  Text log;
  Outcome outcome;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.what;
}

class LineLimitTest : public ::testing::TestWithParam<LimitCase> {};

// A line of 32,766 bytes behind "A" CR LF is spread over 33 blocks of 1,000 bytes but fits whole
// into one of 65,536. The limit must hold both for a line gathered piece by piece and for one
// found inside a single block.
TEST_P(LineLimitTest, RefusesLinesOf32767Bytes) {
  const LimitCase& c = GetParam();
  for (const NamedScans& scans : kEveryScans) {
    for (size_t block_size : {size_t{1000}, size_t{4096}, size_t{32766},
                              size_t{32767}, size_t{65536}, kHostBlockSize}) {
      LastLineResult got = ReadWithBlocks(c.log, block_size, scans.scans);
      EXPECT_EQ(got.outcome, c.outcome)
          << c.what << ", blocks of " << block_size << ", " << scans.name;
      if (c.outcome == Outcome::kLastLine) {
        EXPECT_EQ(got.line, ReferenceReadLastLine(c.log).line) << c.what;
      }
    }
  }
  EXPECT_EQ(ReferenceReadLastLine(c.log).outcome, c.outcome)
      << c.what << " (reference)";
}

// The longest line that is still accepted; one more byte makes it too long.
const Text k32766(32766, 'x');
// Ten lines of 80 bytes with their CR LF, 800 in all. Put behind a long line, they make the reader
// go on past it, and the last line is then 78 nines.
Text TenLines() {
  Text lines;
  for (int i = 0; i < 10; ++i) lines += Text(78, char('0' + i)) + "\r\n";
  return lines;
}
const Text kTenLines = TenLines();

// A line of `pieces` runs of 100 bytes with a NUL after each, and `rest`
// bytes more: NULs split what is gathered but do not count.
Text NulSplitLine(int pieces, size_t rest) {
  // NulSplitLine(327, 66) gives 327 * 100 + 66 = 32,766 bytes that count, in 33,093 bytes of log.
  // Counting the NULs would wrongly refuse it; with a rest of 67 it reaches 32,767 and must be
  // refused.
  Text line;
  for (int i = 0; i < pieces; ++i) line += Text(100, 'n') + kNul;
  return line + Text(rest, 'r');
}

// One line that is too long decides the outcome wherever it stands, even when good lines follow.
// It also goes before kPastEnd when the log has no second line. LF and a CR kept as data count:
// 32,764 letters with LF CR make 32,766 bytes and pass, and one letter more fails.
INSTANTIATE_TEST_SUITE_P(
    Limit, LineLimitTest,
    ::testing::Values(
        LimitCase{"32,766 bytes are fine", "A\r\n" + k32766 + "\r\n",
                  Outcome::kLastLine},
        LimitCase{"32,767 bytes are not", "A\r\n" + k32766 + "x\r\n",
                  Outcome::kLineTooLong},
        LimitCase{"without a line end", "A\r\n" + k32766 + "x",
                  Outcome::kLineTooLong},
        LimitCase{"ended by 1Ah", "A\r\n" + k32766 + "x\x1a",
                  Outcome::kLineTooLong},
        LimitCase{"a long first line", k32766 + "xyz\r\nB\r\n",
                  Outcome::kLineTooLong},
        LimitCase{"a long line in the middle",
                  "A\r\n" + k32766 + "x\r\nB\r\nC\r\n", Outcome::kLineTooLong},
        LimitCase{"a long single line: the limit comes first", k32766 + "x",
                  Outcome::kLineTooLong},
        LimitCase{"NULs do not count",
                  "A\r\n" + kNul + k32766 + kNul + kNul + "\r\n",
                  Outcome::kLastLine},
        LimitCase{"LF and LF CR count", "A\r\n" + k32766.substr(2) + "\n\r\r\n",
                  Outcome::kLastLine},
        LimitCase{"LF and LF CR count, one more",
                  "A\r\n" + k32766.substr(1) + "\n\r\r\n",
                  Outcome::kLineTooLong},
        LimitCase{"32,766 bytes amid further lines",
                  "A\r\n" + k32766 + "\r\n" + kTenLines, Outcome::kLastLine},
        LimitCase{"32,767 bytes amid further lines",
                  "A\r\n" + k32766 + "x\r\n" + kTenLines,
                  Outcome::kLineTooLong},
        LimitCase{"a first line of 32,767 bytes amid further lines",
                  k32766 + "x\r\n" + kTenLines, Outcome::kLineTooLong},
        LimitCase{"far longer than a block",
                  "A\r\n" + Text(300000, 'y') + "\r\nB\r\n",
                  Outcome::kLineTooLong},
        LimitCase{"split by NULs, just below",
                  "A\r\n" + NulSplitLine(327, 66) + "\r\n", Outcome::kLastLine},
        LimitCase{"split by NULs, at the limit",
                  "A\r\n" + NulSplitLine(327, 67) + "\r\nB\r\n",
                  Outcome::kLineTooLong},
        LimitCase{"split by NULs, far beyond",
                  "A\r\n" + NulSplitLine(3000, 0) + "\r\nB\r\n",
                  Outcome::kLineTooLong}));

TEST(LineReaderTest, NothingBehindTheEndOfFileMarkIsRead) {
  // The 1Ah stands at offset 6, so the first block of 16 bytes already holds it, along with nine
  // bytes of the text behind it.
  Text log = "A\r\nB\r\n\x1a" + Text(100000, 'z');
  MemorySource source(log);
  LastLineResult got = ReadInBlocksOf(source, 16);
  EXPECT_EQ(got.line, "B");
  // The read that brought the 1Ah was the last one.
  EXPECT_EQ(source.position(), 16u);
  EXPECT_EQ(source.reads(), 1);
}

// fail_at is the offset in the log at which the source reports the error; step tells which part of
// the reading needed that byte.
struct ErrorCase {
  const char* what;
  Text log;
  size_t fail_at;
  Outcome outcome;
  ReadStep step;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.what;
}

class ReadErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReadErrorTest, NamesTheStepThatRead) {
  const ErrorCase& c = GetParam();
  DosError error;
  error.code = 0x05;
  error.extended = 0x21;
  for (size_t block_size : kBlockSizes) {
    MemorySource source(c.log);
    source.fail_at = c.fail_at;
    source.error = error;
    LastLineResult got = ReadInBlocksOf(source, block_size);
    EXPECT_EQ(got.outcome, c.outcome) << c.what << ", blocks of " << block_size;
    if (c.outcome == Outcome::kReadError) {
      EXPECT_EQ(got.step, c.step) << c.what << ", blocks of " << block_size;
      // The source's error must reach the caller with its details, not just as a failed outcome.
      EXPECT_EQ(got.error.extended, 0x21) << c.what;
    }
  }
  LastLineResult reference = ReferenceReadLastLine(c.log, c.fail_at, error);
  EXPECT_EQ(reference.outcome, c.outcome) << c.what << " (reference)";
  EXPECT_EQ(reference.step, c.step) << c.what << " (reference)";
}

// In A CR LF B CR LF C CR LF, offset 3 still belongs to a line read, because no end-of-file test
// comes between the first two lines. Offset 6 follows the second line, so the end-of-file test
// meets the error. Once that test has got its byte, an error at offset 7 inside the third line is
// the line read's again. An LF behind a CR counts as part of reading the line that the CR ends.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReadErrorTest,
    ::testing::Values(
        ErrorCase{"the first byte", "A\r\nB\r\nC\r\n", 0, Outcome::kReadError,
                  ReadStep::kLineRead},
        ErrorCase{"inside the first line", "AAA\r\nB\r\n", 2,
                  Outcome::kReadError, ReadStep::kLineRead},
        ErrorCase{"the LF after a CR", "A\r\nB\r\n", 2, Outcome::kReadError,
                  ReadStep::kLineRead},
        ErrorCase{"the start of the second line", "A\r\nB\r\nC\r\n", 3,
                  Outcome::kReadError, ReadStep::kLineRead},
        ErrorCase{"the LF after the second line's CR", "A\r\nB\r\nC\r\n", 5,
                  Outcome::kReadError, ReadStep::kLineRead},
        ErrorCase{"after the second line: the end-of-file test",
                  "A\r\nB\r\nC\r\n", 6, Outcome::kReadError,
                  ReadStep::kEndOfFileTest},
        ErrorCase{"at the very end, after two lines", "A\r\nB\r\n", 6,
                  Outcome::kReadError, ReadStep::kEndOfFileTest},
        ErrorCase{"inside the third line", "A\r\nB\r\nCC\r\n", 7,
                  Outcome::kReadError, ReadStep::kLineRead},
        ErrorCase{"behind the 1Ah: never read",
                  "A\r\nB\r\n\x1a"
                  "CCCC",
                  8, Outcome::kLastLine, ReadStep::kLineRead}));

#if defined(__GLIBC__)
// A log far larger than anything the reader may hold, made up as it is
// read. The memory in use, sampled at every read, stays flat.
class EndlessLog : public ByteSource {
 public:
  explicit EndlessLog(size_t size) : size_(size) {
    line_ = Text(78, 'L') + "\r\n";
  }
  DosError Read(char* buffer, size_t n, size_t* got) override {
    size_t in_use = mallinfo2().uordblks;
    // The third read sets the baseline, so what is allocated up to then does not count as growth.
    // The counter is already 3 on the next line, so the peak starts from the same sample.
    if (reads_++ == 2) baseline_ = in_use;
    if (reads_ > 2) peak_ = std::max(peak_, in_use);
    *got = std::min(n, size_ - position_);
    // The offset in the log, modulo 80, picks the byte, so lines run on across blocks: a second
    // block of 4,096 bytes would begin at byte 16 of a line. Only one line is ever stored, so the
    // source adds nothing to the heap it measures.
    for (size_t i = 0; i < *got; ++i) {
      buffer[i] = line_[(position_ + i) % line_.size()];
    }
    // Moved on only after the loop, which adds i to the old position. At the end of the log the
    // count is zero, with no error.
    position_ += *got;
    return {};
  }
  // The sizes are unsigned, so the comparison keeps the difference from wrapping; with fewer than
  // three reads both are zero.
  size_t growth() const { return peak_ > baseline_ ? peak_ - baseline_ : 0; }

 private:
  size_t size_;
  size_t position_ = 0;
  Text line_;
  int reads_ = 0;
  size_t baseline_ = 0;
  size_t peak_ = 0;
};

// A log in memory whose reads note the heap in use: the reader holds its
// lines in memory of its own, so reading asks the heap for nothing.
class HeapWatchingSource : public ByteSource {
 public:
  explicit HeapWatchingSource(const Text& data) : source_(data) {}
  DosError Read(char* buffer, size_t n, size_t* got) override {
    size_t in_use = mallinfo2().uordblks;
    // Taken at the first read, so the log and whatever was set up before reading are part of the
    // baseline. The maximum includes this same sample, so growth() cannot wrap.
    if (reads_++ == 0) first_ = in_use;
    highest_ = std::max(highest_, in_use);
    return source_.Read(buffer, n, got);
  }
  size_t growth() const { return highest_ - first_; }

 private:
  MemorySource source_;
  int reads_ = 0;
  size_t first_ = 0;
  size_t highest_ = 0;
};

TEST(LineReaderTest, LinesAcrossBlocksTakeNothingFromTheHeap) {
  const Text long_line(32766, 'y');
  // The first log has two lines of the greatest length, the second a line split by NULs. In the
  // third, LF CR joins two long lines into one of 65,534 bytes, so the refusal of a line must not
  // touch the heap either.
  const Text logs[] = {
      "A\r\n" + long_line + "\r\n" + long_line,
      "A\r\n" + NulSplitLine(327, 66) + "\r\n" + kTenLines,
      kTenLines + long_line + "\n\r" + long_line,
  };
  for (const Text& log : logs) {
    for (size_t block_size : {size_t{7}, size_t{1000}, size_t{40000}}) {
      HeapWatchingSource source(log);
      LastLineResult got = ReadInBlocksOf(source, block_size);
      EXPECT_EQ(got.outcome, ReferenceReadLastLine(log).outcome);
      // Exactly zero is asked for, at every block size: in blocks of 7 bytes a long line is
      // gathered from more than 4,600 reads, and even one small allocation still held at a later
      // read would show.
      EXPECT_EQ(source.growth(), 0u) << "blocks of " << block_size;
    }
  }
}

TEST(LineReaderTest, MemoryDoesNotGrowWithTheLog) {
  // The size is a multiple of 80, so the log ends with a complete line and the last line is 78
  // letters.
  EndlessLog log(size_t{80} * 800000);  // 61 MiB of 80-byte lines
  LastLineResult got = ReadInBlocksOf(log, kHostBlockSize);
  EXPECT_EQ(got.outcome, Outcome::kLastLine);
  EXPECT_EQ(got.line, Text(78, 'L'));
  // Allows 64 KiB, about a thousandth of the log, so keeping even a small share of the lines read
  // would break it.
  EXPECT_LT(log.growth(), size_t{64} << 10);
}
#endif

}  // namespace
}  // namespace trovane
