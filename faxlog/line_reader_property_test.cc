// The fast line reader, with the build's scans and with the portable ones,
// against the plain byte-at-a-time reading on many random logs, with block
// ends, short reads and read errors anywhere.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "faxlog/line_reader.h"
#include "tests/support/reference_line_reader.h"

namespace trovane {
namespace {

using Outcome = LastLineResult::Outcome;
using testing::kEveryScans;
using testing::MemorySource;
using testing::NamedScans;
using testing::ReadInBlocksOf;
using testing::ReferenceReadLastLine;

// Reads `log` with every scan the build has, in blocks of `block_size`
// (and in random pieces when `in_pieces`), and expects each reading to come
// out as the plain one does.
void ExpectAgreement(const Text& log, std::optional<size_t> fail_at,
                     const DosError& error, bool in_pieces, size_t block_size,
                     std::mt19937& random, int round) {
  LastLineResult plain = ReferenceReadLastLine(log, fail_at, error);
  for (const NamedScans& scans : kEveryScans) {
    MemorySource source(log);
    source.fail_at = fail_at;
    source.error = error;
    if (in_pieces) source.random = &random;
    LastLineResult fast = ReadInBlocksOf(source, block_size, scans.scans);
    std::string where = "round " + std::to_string(round) + ", blocks of " +
                        std::to_string(block_size) + ", " + scans.name;
    ASSERT_EQ(fast.outcome, plain.outcome) << where;
    ASSERT_EQ(fast.line, plain.line) << where;
    if (plain.outcome == Outcome::kReadError) {
      ASSERT_EQ(fast.step, plain.step) << where;
    }
  }
}

// The fast reader against the plain one on many random logs, with block
// ends, short reads and read errors anywhere.
TEST(LineReaderProperty, AgreesWithThePlainReading) {
  std::mt19937 random(1987);
  const char alphabet[] = {'A',  'A',  'A',  ' ',  '\r',
                           '\r', '\n', '\n', '\0', '\x1a'};
  for (int round = 0; round < 30000; ++round) {
    Text log;
    size_t length = random() % 60;
    // Now and then the end-of-file mark is left out altogether.
    bool with_mark = random() % 3 == 0;
    for (size_t i = 0; i < length; ++i) {
      char c = alphabet[random() % sizeof alphabet];
      if (c == '\x1a' && !with_mark) c = 'B';
      log += c;
    }
    std::optional<size_t> fail_at;
    if (random() % 4 == 0) fail_at = random() % (log.size() + 1);
    DosError error;
    error.code = 0x05;

    bool in_pieces = random() % 2 == 0;
    size_t block_size = 1 + random() % 12;
    ExpectAgreement(log, fail_at, error, in_pieces, block_size, random, round);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Logs as they really look: long stretches of ordinary CR LF lines, with
// now and then a steering byte where it does not belong, read with block
// ends and short reads anywhere.
TEST(LineReaderProperty, AgreesOnRealisticLogs) {
  std::mt19937 random(2024);
  const char odd[] = {'\r', '\n', '\0', '\x1a', '\t', ' '};
  for (int round = 0; round < 3000; ++round) {
    Text log;
    size_t lines = random() % 120;
    for (size_t i = 0; i < lines; ++i) {
      log += Text(random() % 160, char('a' + random() % 26));
      if (random() % 12 == 0) log += odd[random() % sizeof odd];
      if (random() % 30 != 0) log += "\r\n";
    }
    std::optional<size_t> fail_at;
    if (random() % 5 == 0) fail_at = random() % (log.size() + 1);
    DosError error;
    error.code = 0x05;
    bool in_pieces = random() % 3 == 0;
    size_t block_size =
        random() % 2 == 0 ? 1 + random() % 700 : 64 * (1 + random() % 40);
    ExpectAgreement(log, fail_at, error, in_pieces, block_size, random, round);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The same near the line limit: long runs of text between the steering
// bytes, so lines fall just below, on and above 32,767 bytes.
TEST(LineReaderProperty, AgreesNearTheLimit) {
  std::mt19937 random(42);
  const char steering[] = {'\r', '\n', '\0', '\x1a', 'A'};
  for (int round = 0; round < 120; ++round) {
    Text log;
    int pieces = 1 + random() % 6;
    for (int i = 0; i < pieces; ++i) {
      log += Text(32760 + random() % 10 - (random() % 2) * 20000, 'x');
      int steer = random() % 4;
      for (int k = 0; k < steer; ++k) {
        char c = steering[random() % sizeof steering];
        if (c == '\x1a' && random() % 4 != 0) c = '\r';
        log += c;
      }
    }
    std::optional<size_t> fail_at;
    if (random() % 4 == 0) fail_at = random() % (log.size() + 1);
    DosError error;
    error.critical = 0x0B;  // read fault
    size_t block_size = 500 + random() % 70000;
    LastLineResult plain = ReferenceReadLastLine(log, fail_at, error);
    for (const NamedScans& scans : kEveryScans) {
      MemorySource source(log);
      source.fail_at = fail_at;
      source.error = error;
      LastLineResult fast = ReadInBlocksOf(source, block_size, scans.scans);
      std::string where =
          "round " + std::to_string(round) + ", " + std::to_string(log.size()) +
          " bytes, blocks of " + std::to_string(block_size) + ", failing at " +
          std::to_string(fail_at.value_or(0)) + ", " + scans.name;
      ASSERT_EQ(fast.outcome, plain.outcome) << where;
      ASSERT_EQ(fast.line, plain.line) << where;
      if (plain.outcome == Outcome::kReadError) {
        ASSERT_EQ(fast.step, plain.step) << where;
      }
    }
  }
}

// Many ordinary lines with now and then one near or over the limit, read
// in large blocks: a scan that checks the line lengths only now and then
// must still find every line that is too long.
TEST(LineReaderProperty, AgreesWithLongLinesAmongShortOnes) {
  std::mt19937 random(2026);
  for (int round = 0; round < 60; ++round) {
    Text log;
    int lines = 200 + random() % 2000;
    for (int i = 0; i < lines; ++i) {
      size_t length = 20 + random() % 60;
      if (random() % 300 == 0) length = kLineLimit - 40 + random() % 80;
      log += Text(length, char('a' + i % 26));
      // LF CR keeps a line open across its CR now and then.
      log += random() % 50 == 0 ? "\n\r" : "\r\n";
    }
    std::optional<size_t> fail_at;
    DosError error;
    size_t block_size = 4096 + random() % (3 * kLineLimit);
    ExpectAgreement(log, fail_at, error, false, block_size, random, round);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace trovane
