#include "faxlog/marker_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/tuned_scans.h"

namespace trovane {
namespace {

using testing::SpecialByteVariant;

// Every test of the search runs on each variant.
class FindSpecialByteTest
    : public ::testing::TestWithParam<SpecialByteVariant> {};

// The variant under test.
const char* FindSpecialByteIn(const char* begin, const char* end) {
  return FindSpecialByteTest::GetParam().find(begin, end);
}

const char* Naive(const char* p, const char* end) {
  while (p < end && !IsSpecialByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

TEST(IsSpecialByteTest, ExactlyTheFourBytes) {
  int count = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (IsSpecialByte(static_cast<unsigned char>(byte))) ++count;
  }
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(IsSpecialByte(0x00));
  EXPECT_TRUE(IsSpecialByte(0x0A));
  EXPECT_TRUE(IsSpecialByte(0x0D));
  EXPECT_TRUE(IsSpecialByte(0x1A));
}

// Every byte value at every position of the wide and the narrow loops, on
// backgrounds of printable text, of low control bytes that are not
// special (they pass the wide loops' first test) and of high bytes.
TEST_P(FindSpecialByteTest, EveryByteAtEveryPosition) {
  for (char background : {'A', '\x1b', '\x01', '\x19', '\xff', '\x80'}) {
    std::string buffer(150, background);
    for (size_t position = 0; position < 140; ++position) {
      for (int byte = 0; byte < 256; ++byte) {
        buffer[position] = char(byte);
        for (size_t start : {size_t{0}, size_t{1}, size_t{7}}) {
          const char* begin = buffer.data() + start;
          const char* end = buffer.data() + buffer.size();
          ASSERT_EQ(FindSpecialByteIn(begin, end), Naive(begin, end))
              << "background " << int(background) << " byte " << byte << " at "
              << position << " from " << start;
        }
      }
      buffer[position] = background;
    }
  }
}

TEST_P(FindSpecialByteTest, RandomBuffersAndBounds) {
  std::mt19937 random(20251221);
  const std::string alphabet("AB \x01\x09\x1b\x7f\xff\x00\x0a\x0d\x1a", 12);
  for (int round = 0; round < 20000; ++round) {
    std::string buffer(random() % 300, 'A');
    // Mostly text with rare low bytes, as a real log looks.
    for (char& c : buffer) {
      if (random() % 40 == 0) c = alphabet[random() % alphabet.size()];
    }
    size_t start = buffer.empty() ? 0 : random() % (buffer.size() + 1);
    size_t stop = start + random() % (buffer.size() - start + 1);
    const char* begin = buffer.data() + start;
    const char* end = buffer.data() + stop;
    ASSERT_EQ(FindSpecialByteIn(begin, end), Naive(begin, end))
        << "round " << round;
  }
}

TEST_P(FindSpecialByteTest, EmptyRange) {
  const char text[] = "\r";
  EXPECT_EQ(FindSpecialByteIn(text, text), text);
}

TEST_P(FindSpecialByteTest, NeverLooksPastTheEnd) {
  // A special byte right behind the range must not be found.
  std::string buffer(200, 'x');
  buffer[100] = '\r';
  for (size_t length = 0; length <= 100; ++length) {
    const char* begin = buffer.data() + 100 - length;
    EXPECT_EQ(FindSpecialByteIn(begin, begin + length), begin + length);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Portable, FindSpecialByteTest,
    ::testing::Values(SpecialByteVariant{"Generic", FindSpecialByteGeneric},
                      SpecialByteVariant{"Strings", FindSpecialByteStrings},
                      SpecialByteVariant{"BuildsChoice", FindSpecialByte}),
    [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(
    Tuned, FindSpecialByteTest,
    ::testing::ValuesIn(testing::TunedSpecialByteVariants()),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace trovane
