#include "faxlog/clean_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/reference_line_reader.h"
#include "tests/support/tuned_scans.h"

namespace trovane {
namespace {

using testing::CleanLinesVariant;

constexpr size_t kLimit = 32767;

// Every test of the pass runs on each variant.
class SkipCleanLinesTest : public ::testing::TestWithParam<CleanLinesVariant> {
};

std::string Line(size_t length, char fill = 'x') {
  return std::string(length, fill) + "\r\n";
}

// A text with one byte before it, as the reader's blocks have, in memory
// of exactly that size, so that a sanitizer sees a read past the end.
class Padded {
 public:
  explicit Padded(const std::string& text, char before = 'x')
      : storage_(text.size() + 1) {
    storage_[0] = before;
    std::copy(text.begin(), text.end(), storage_.begin() + 1);
  }
  const char* data() const { return storage_.data() + 1; }
  size_t size() const { return storage_.size() - 1; }

 private:
  std::vector<char> storage_;
};

// Where a run's pointers fall, as offsets into the text.
struct Offsets {
  long stop, line_start, last_begin, last_end;
  size_t lines;
  bool operator==(const Offsets&) const = default;
};

Offsets Of(const CleanRun& run, const Padded& text) {
  auto offset = [&](const char* p) {
    return p == nullptr ? -1L : long(p - text.data());
  };
  return {offset(run.stop), offset(run.line_start), offset(run.last_begin),
          offset(run.last_end), run.lines};
}

void PrintTo(const Offsets& o, std::ostream* os) {
  *os << "stop " << o.stop << " line_start " << o.line_start << " last "
      << o.last_begin << ".." << o.last_end << " lines " << o.lines;
}

// The variant under test.
CleanRun Scan(const char* p, const char* end, const char* line_start,
              size_t carried, size_t limit) {
  return SkipCleanLinesTest::GetParam().skip(p, end, line_start, carried,
                                             limit);
}

Offsets Skip(const std::string& text, size_t carried = 0, char before = 'x') {
  Padded padded(text, before);
  const char* begin = padded.data();
  return Of(Scan(begin, begin + padded.size(), begin, carried, kLimit), padded);
}

std::string With(std::string text, size_t at, char byte) {
  text[at] = byte;
  return text;
}

const std::string kFourLines = Line(40) + Line(40) + Line(40) + Line(40);
constexpr Offsets kNothing{0, 0, -1, -1, 0};

struct RunCase {
  const char* what;
  std::string text;
  size_t carried;
  Offsets want;
};

const RunCase kRunCases[] = {
    {"plain lines", Line(30) + Line(30) + Line(30), 0, {96, 96, 64, 94, 2}},
    {"no line end", std::string(200, 'x'), 0, kNothing},
    // Its LF may come with the next block.
    {"a CR in the last byte is left to the caller",
     Line(30) + std::string(30, 'x') + "\r",
     0,
     {32, 32, 0, 30, 1}},
    {"stops at the 1Ah", With(kFourLines, 70, '\x1a'), 0, {42, 42, 0, 40, 1}},
    {"a 1Ah right behind a lone CR", "xxx\r\x1ayyy\r\n", 0, {4, 4, 0, 3, 1}},
    {"a tab is data", With(kFourLines, 70, '\t'), 0, {168, 168, 126, 166, 2}},
    {"an LF inside a line is data",
     With(kFourLines, 70, '\n'),
     0,
     {168, 168, 126, 166, 2}},
    {"a NUL before the last line",
     With(kFourLines, 70, '\0'),
     0,
     {168, 168, 126, 166, 2}},
    // The last line would lose it: that line is left open at its NUL.
    {"a NUL in the last line",
     With(kFourLines, 130, '\0'),
     0,
     {130, 126, -1, -1, 1}},
    {"a NUL in the only line",
     With(Line(40) + "x", 10, '\0'),
     0,
     {10, 0, -1, -1, 0}},
    {"a lone CR ends a line",
     std::string(20, 'x') + "\r" + std::string(100, 'x'),
     0,
     {21, 21, 0, 20, 1}},
    {"a CR right after an LF is data",
     std::string(20, 'x') + "\n\r" + std::string(100, 'x'), 0, kNothing},
    {"LF CR LF CR LF is all data",
     std::string(20, 'x') + "\n\r\n\r\n" + std::string(10, 'y'), 0, kNothing},
    {"an empty line after a line end",
     std::string(20, 'x') + "\r\n\r\n" + std::string(10, 'y'),
     0,
     {24, 24, 22, 22, 2}},
    {"an LF at the start is the line's",
     "\n" + Line(100) + Line(100),
     0,
     {205, 205, 103, 203, 2}},
    {"the carried line is the last one when it ends alone",
     std::string(10, 'x') + "\r\n" + std::string(100, 'x'),
     500,
     {12, 12, 0, 10, 1}},
    {"a line one byte below the limit",
     Line(kLimit - 1) + Line(10),
     0,
     {long(kLimit) + 13, long(kLimit) + 13, long(kLimit) + 1, long(kLimit) + 11,
      2}},
    {"a line of the limit", Line(kLimit) + Line(10), 0, kNothing},
    {"carried bytes up to one below the limit",
     Line(10) + Line(10),
     kLimit - 11,
     {24, 24, 12, 22, 2}},
    {"carried bytes reaching the limit", Line(10) + Line(10), kLimit - 10,
     kNothing},
    // The long line is left to the exact path, which refuses it.
    {"stops before a long line",
     Line(100) + Line(40000) + Line(100),
     0,
     {102, 102, 0, 100, 1}},
    {"a long line between long ones",
     Line(20000) + Line(30000) + Line(20000) + Line(10),
     0,
     {70006 + 12, 70006 + 12, 70006, 70006 + 10, 2}},
};

TEST_P(SkipCleanLinesTest, Runs) {
  for (const RunCase& c : kRunCases) {
    EXPECT_EQ(Skip(c.text, c.carried), c.want) << c.what;
  }
}

TEST_P(SkipCleanLinesTest, NothingRightBehindACr) {
  // The LF after a CR that the caller has taken as data (LF CR LF) is a
  // byte of the line, not the end of a CR LF.
  std::string text = "\n" + Line(100) + Line(100);
  EXPECT_EQ(Skip(text, 5, '\r'), kNothing);
}

TEST_P(SkipCleanLinesTest, NeverReadsPastTheEnd) {
  std::string text = Line(30) + Line(30);  // 64 bytes
  for (size_t length = 0; length < text.size(); ++length) {
    // A line end needs the byte after its CR.
    Offsets want = length <= 31 ? kNothing : Offsets{32, 32, 0, 30, 1};
    EXPECT_EQ(Skip(text.substr(0, length)), want) << length;
  }
}

// Random texts of every kind of line.
std::string RandomText(std::mt19937& random) {
  const char odd[] = {'\r', '\n', '\0', '\x1a', '\t'};
  std::string text;
  while (text.size() < 2000) {
    text += Line(random() % 120, char('a' + random() % 26));
    if (random() % 8 == 0) text += odd[random() % sizeof odd];
    if (random() % 500 == 0) text += Line(kLimit - 5 + random() % 10);
  }
  return text;
}

TEST_P(SkipCleanLinesTest, AgreesWithThePortablePass) {
  std::mt19937 random(4711);
  for (int round = 0; round < 5000; ++round) {
    std::string text = RandomText(random);
    Padded padded(text, random() % 2 == 0 ? '\r' : 'x');
    size_t from = random() % 100;
    size_t line_start = from - std::min<size_t>(from, random() % 50);
    size_t carried = random() % 3 == 0 ? random() % 40000 : 0;
    const char* begin = padded.data();
    const char* end = begin + padded.size() - random() % 64;
    CleanRun got = Scan(begin + from, end, begin + line_start, carried, kLimit);
    CleanRun portable = SkipCleanLinesPortable(
        begin + from, end, begin + line_start, carried, kLimit);
    ASSERT_EQ(Of(got, padded), Of(portable, padded)) << "round " << round;
  }
}

// A run that hands on a line and stops at a line's start says what the plain
// reading of the same bytes says: as many lines (one, or two and more),
// none too long, and the same last one.
TEST_P(SkipCleanLinesTest, AgreesWithThePlainReading) {
  std::mt19937 random(1848);
  int checked = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = RandomText(random);
    Padded padded(text);
    const char* begin = padded.data();
    CleanRun run = Scan(begin, begin + padded.size(), begin, 0, kLimit);
    // (A run that stopped at a NUL hands on no line.)
    if (run.last_begin == nullptr || run.stop != run.line_start) continue;
    ++checked;
    LastLineResult plain =
        testing::ReferenceReadLastLine(Text(begin, run.stop));
    if (run.lines == 1) {
      ASSERT_EQ(plain.outcome, LastLineResult::Outcome::kPastEnd) << round;
      continue;
    }
    ASSERT_EQ(plain.outcome, LastLineResult::Outcome::kLastLine) << round;
    ASSERT_EQ(plain.line, Text(run.last_begin, run.last_end)) << round;
  }
  EXPECT_GT(checked, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SkipCleanLinesTest,
    ::testing::Values(CleanLinesVariant{"Portable", SkipCleanLinesPortable},
                      CleanLinesVariant{"Strings", SkipCleanLinesStrings},
                      CleanLinesVariant{"BuildsChoice", SkipCleanLines}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace trovane
