#include "platform/pc/ascii_stand_ins.h"

#include <gtest/gtest.h>

#include <string>

namespace trovane {
namespace {

// Every byte class, spelled out by its byte, so that the table is checked
// against code page 437 itself and not only against its own rule.
TEST(AsciiStandInTest, EveryClassOfGlyph) {
  struct Case {
    const char* what;
    std::string bytes;
    char stand_in;
  };
  const Case cases[] = {
      {"single horizontal rule", "\xC4", '-'},
      {"double horizontal rule", "\xCD", '='},
      {"vertical rules", "\xB3\xBA", '|'},
      {"single corners and tees", "\xDA\xBF\xC0\xD9\xC3\xB4\xC2\xC1\xC5", '+'},
      {"double corners and tees", "\xC9\xBB\xC8\xBC\xCC\xB9\xCB\xCA\xCE", '+'},
      {"mixed corners and tees",
       "\xD5\xD6\xB8\xB7\xD4\xD3\xBE\xBD\xC6\xC7\xB5\xB6\xD1\xD2\xCF\xD0"
       "\xD8\xD7",
       '+'},
      {"right arrows and pointers", "\x10\x1A\xAF", '>'},
      {"left arrows and pointers", "\x11\x1B\xAE", '<'},
      {"shades and blocks", "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xFE", '#'},
      {"blanks", std::string("\x00\x20\xFF", 3), ' '},
      {"faces, suits, notes", "\x01\x02\x03\x04\x05\x06\x0D\x0E", '?'},
      {"up and down arrows", "\x18\x19\x12\x17\x1E\x1F", '?'},
      {"accented letters", "\x80\x81\x82\x8E\x99\x9A\xA4\xA5", '?'},
      {"currency", "\x9B\x9C\x9D\x9E\x9F", '?'},
      {"Greek and mathematics", "\xE0\xE1\xE3\xEA\xF1\xF6\xF8\xFB\xFD", '?'},
      {"the house", "\x7F", '?'},
  };
  for (const Case& c : cases) {
    for (char byte : c.bytes) {
      EXPECT_EQ(AsciiStandIn(static_cast<uint8_t>(byte)), c.stand_in)
          << c.what << ": byte " << int(static_cast<uint8_t>(byte));
    }
  }
}

TEST(AsciiStandInTest, AsciiGlyphsAreThemselves) {
  for (int byte = 0x20; byte <= 0x7E; ++byte) {
    EXPECT_EQ(AsciiStandIn(static_cast<uint8_t>(byte)), char(byte)) << byte;
  }
}

// Whatever the byte, what goes out is one printable ASCII character: no
// control byte, nothing beyond 7Eh.
TEST(AsciiStandInTest, OnlyPrintableAsciiGoesOut) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = AsciiStandIn(static_cast<uint8_t>(byte));
    EXPECT_GE(c, 0x20) << byte;
    EXPECT_LE(c, 0x7E) << byte;
  }
}

// The summary's rule keeps its shape: five runs of - - = - -.
TEST(AsciiStandInTest, TheSummaryRuleStaysARule) {
  const std::string rule = std::string(5, '-') + std::string(15, '\xC4') +
                           std::string(40, '\xCD') + std::string(15, '\xC4') +
                           std::string(5, '-');
  std::string shown;
  for (char byte : rule) shown += AsciiStandIn(static_cast<uint8_t>(byte));
  EXPECT_EQ(shown,
            std::string(20, '-') + std::string(40, '=') + std::string(20, '-'));
}

}  // namespace
}  // namespace trovane
