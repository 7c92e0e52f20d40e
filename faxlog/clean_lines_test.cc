#include "faxlog/clean_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/tuned_scans.h"

namespace trovane {
namespace {

using testing::CleanLinesVariant;

constexpr size_t kLimit = 32767;

// Every test of the scan runs on each variant.
class SkipCleanLinesTest : public ::testing::TestWithParam<CleanLinesVariant> {
};

std::string Line(size_t length, char fill = 'x') {
  return std::string(length, fill) + "\r\n";
}

// A text with one byte before it, as the reader's blocks have.
class Padded {
 public:
  explicit Padded(const std::string& text, char before = '\0')
      : storage_(before + text) {}
  const char* data() const { return storage_.data() + 1; }
  size_t size() const { return storage_.size() - 1; }

 private:
  std::string storage_;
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

Offsets Skip(const std::string& text, size_t from = 0, size_t line_start = 0,
             size_t carried = 0) {
  Padded padded(text);
  const char* begin = padded.data();
  return Of(Scan(begin + from, begin + padded.size(), begin + line_start,
                 carried, kLimit),
            padded);
}

TEST_P(SkipCleanLinesTest, PlainLines) {
  // Three lines of 30 bytes and CR LF: 96 bytes, one window and a part.
  std::string text = Line(30) + Line(30) + Line(30);
  // The window holds two whole lines; the second window is incomplete.
  EXPECT_EQ(Skip(text), (Offsets{64, 64, 32, 62, 2}));
}

TEST_P(SkipCleanLinesTest, NothingEndsInAWindowWithoutLineEnds) {
  std::string text(200, 'x');
  EXPECT_EQ(Skip(text), (Offsets{192, 0, -1, -1, 0}));
}

TEST_P(SkipCleanLinesTest, StopsBeforeAWindowWithOtherSteeringBytes) {
  for (char c : {'\0', '\x1a', '\t', '\x01'}) {
    std::string text = Line(40) + Line(40) + Line(40) + Line(40);
    text[70] = c;  // in the second window
    EXPECT_EQ(Skip(text), (Offsets{64, 42, 0, 40, 1})) << int(c);
  }
}

TEST_P(SkipCleanLinesTest, LoneCrOrLfIsNotClean) {
  std::string lone_lf = std::string(20, 'x') + "\n" + std::string(100, 'x');
  EXPECT_EQ(Skip(lone_lf).stop, 0);
  std::string lone_cr = std::string(20, 'x') + "\r" + std::string(100, 'x');
  EXPECT_EQ(Skip(lone_cr).stop, 0);
  std::string lf_cr = std::string(20, 'x') + "\n\r" + std::string(100, 'x');
  EXPECT_EQ(Skip(lf_cr).stop, 0);
}

// Wherever in the window a lone CR or LF falls (the portable variant looks
// at eight bytes at a time, so a CR at a word's end matters most), the
// window is not clean; a CR LF anywhere is.
TEST_P(SkipCleanLinesTest, LoneCrOrLfAtEveryPositionOfTheWindow) {
  for (size_t position = 0; position < 64; ++position) {
    for (char lone : {'\r', '\n'}) {
      std::string text(200, 'x');
      text[position] = lone;
      // A CR that ends the window is weighed with the next window, which
      // then is not clean; the CR itself is left to the caller.
      long clean = lone == '\r' && position == 63 ? 63 : 0;
      EXPECT_EQ(Skip(text).stop, clean) << int(lone) << " at " << position;
    }
    std::string text = std::string(position, 'x') + "\r\n";
    text += std::string(200 - text.size(), 'y');
    EXPECT_EQ(Skip(text),
              (Offsets{192, long(position) + 2, 0, long(position), 1}))
        << "CR LF at " << position;
  }
}

TEST_P(SkipCleanLinesTest, CrLfAcrossTwoWindows) {
  // CR at offset 63, its LF the first byte of the next window.
  std::string text = Line(63) + std::string(100, 'x');
  EXPECT_EQ(Skip(text), (Offsets{128, 65, 0, 63, 1}));
}

TEST_P(SkipCleanLinesTest, CrWhoseLfIsBeyondTheRunIsLeftOut) {
  // The window ends with the CR; its LF is the last byte of the text.
  EXPECT_EQ(Skip(Line(63)), (Offsets{63, 0, -1, -1, 0}));
  // The next window is not clean.
  std::string text = Line(63) + std::string(70, 'x');
  text[80] = '\0';
  EXPECT_EQ(Skip(text), (Offsets{63, 0, -1, -1, 0}));
}

TEST_P(SkipCleanLinesTest, NothingRightBehindACr) {
  // The LF after a CR that the caller has taken as data (LF CR LF) is a
  // byte of the line, not the end of a CR LF.
  std::string text = "\n" + Line(100) + Line(100);
  Padded padded(text, '\r');
  CleanRun run = Scan(padded.data(), padded.data() + padded.size(),
                      padded.data(), 5, kLimit);
  EXPECT_EQ(run.stop, padded.data());
  EXPECT_EQ(run.lines, 0u);
}

TEST_P(SkipCleanLinesTest, LfAtTheStartIsNoPairWithTheByteBefore) {
  std::string text = "\n" + Line(100) + Line(100);
  EXPECT_EQ(Skip(text).stop, 0);
}

TEST_P(SkipCleanLinesTest, LineEndingWithTheWindow) {
  // CR LF in bytes 62 and 63: the next line starts with the next window.
  std::string text = Line(62) + std::string(70, 'y');
  Offsets got = Skip(text);
  EXPECT_EQ(got.stop, 128);
  EXPECT_EQ(got.line_start, 64);
  EXPECT_EQ(got.last_begin, 0);
  EXPECT_EQ(got.last_end, 62);
}

TEST_P(SkipCleanLinesTest, CarriedLineIsTheLastOneWhenItEndsAlone) {
  std::string text = std::string(10, 'x') + "\r\n" + std::string(100, 'x');
  Offsets got = Skip(text, 0, 0, 500);
  EXPECT_EQ(got.lines, 1u);
  EXPECT_EQ(got.last_begin, 0);
  EXPECT_EQ(got.last_end, 10);
}

TEST_P(SkipCleanLinesTest, StopsBeforeALineCouldGrowTooLong) {
  // A line of 40,000 bytes: the run gives it up to the exact path well
  // before the limit, and ends no line.
  std::string text = Line(40000);
  Offsets got = Skip(text);
  EXPECT_EQ(got.lines, 0u);
  EXPECT_LT(got.stop, long(kLimit));
  EXPECT_GT(got.stop, long(kLimit) - 300);
  // Bytes carried from earlier blocks count.
  EXPECT_LT(Skip(text, 0, 0, 30000).stop, 3000);
  EXPECT_EQ(Skip(text, 0, 0, 40000).stop, 0);
}

TEST_P(SkipCleanLinesTest, NeverReadsPastTheEnd) {
  Padded text(Line(30) + Line(30));  // 64 bytes
  for (size_t length = 0; length < 64; ++length) {
    CleanRun run =
        Scan(text.data(), text.data() + length, text.data(), 0, kLimit);
    EXPECT_EQ(run.stop, text.data()) << length;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Portable, SkipCleanLinesTest,
    ::testing::Values(CleanLinesVariant{"Generic", SkipCleanLinesGeneric},
                      CleanLinesVariant{"BuildsChoice", SkipCleanLines}),
    [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(
    Tuned, SkipCleanLinesTest,
    ::testing::ValuesIn(testing::TunedCleanLinesVariants()),
    [](const auto& info) { return info.param.name; });

// Each tuned variant gives the portable one's answer on logs of every kind.
class TunedCleanLinesTest : public ::testing::TestWithParam<CleanLinesVariant> {
};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TunedCleanLinesTest);

TEST_P(TunedCleanLinesTest, AgreesWithThePortableScan) {
  std::mt19937 random(4711);
  const char odd[] = {'\r', '\n', '\0', '\x1a', '\t'};
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    while (text.size() < 2000) {
      text += Line(random() % 120, 'a' + random() % 26);
      if (random() % 8 == 0) text += odd[random() % sizeof odd];
    }
    Padded padded(text, random() % 2 == 0 ? '\r' : 'x');
    size_t from = random() % 100;
    size_t line_start = from - std::min<size_t>(from, random() % 50);
    size_t carried = random() % 3 == 0 ? random() % 40000 : 0;
    const char* begin = padded.data();
    const char* end = begin + padded.size() - random() % 64;
    CleanRun tuned =
        GetParam().skip(begin + from, end, begin + line_start, carried, kLimit);
    CleanRun portable = SkipCleanLinesGeneric(
        begin + from, end, begin + line_start, carried, kLimit);
    ASSERT_EQ(Of(tuned, padded), Of(portable, padded)) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tuned, TunedCleanLinesTest,
    ::testing::ValuesIn(testing::TunedCleanLinesVariants()),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace trovane
