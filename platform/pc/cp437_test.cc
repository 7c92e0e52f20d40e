/*
 * Checks the code page table in both directions and then the UTF-8 encoder and decoder. Chosen
 * pairs pin the table to known code points, and the sweep over the bytes shows that no two share a
 * glyph, which the reverse lookup depends on. The UTF-8 tests take their glyphs from the same
 * table, then add fixed byte strings so that an error shared by encoder and decoder cannot cancel
 * out.
 */
#include "platform/pc/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/pc/utf8.h"

namespace trovane {
namespace {

TEST(Cp437Test, SpotChecks) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x01, 0x263A}, {0x02, 0x263B}, {0x07, 0x2022}, {0x08, 0x25D8},
      {0x09, 0x25CB}, {0x0A, 0x25D9}, {0x0D, 0x266A}, {0x10, 0x25BA},
      {0x13, 0x203C}, {0x14, 0x00B6}, {0x15, 0x00A7}, {0x1A, 0x2192},
      {0x1B, 0x2190}, {0x1C, 0x221F}, {0x1F, 0x25BC}, {0x20, 0x0020},
      {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7},
      {0x9E, 0x20A7}, {0x9F, 0x0192}, {0xA9, 0x2310}, {0xAE, 0x00AB},
      {0xAF, 0x00BB}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500},
      {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xDF, 0x2580},
      {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xEA, 0x03A9},
      {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFC, 0x207F}, {0xFE, 0x25A0},
      {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
    // 00h cannot be a row here: it shows as U+0020, which reads back as 20h.
    EXPECT_EQ(UnicodeToCp437(c.glyph), c.byte) << int(c.byte);
  }
}

TEST(Cp437Test, NulShowsAsABlankAndBlankReadsAsSpace) {
  EXPECT_EQ(Cp437ToUnicode(0x00), char32_t{0x20});
  EXPECT_EQ(UnicodeToCp437(0x20), uint8_t{0x20});
  EXPECT_EQ(UnicodeToCp437(0x00), std::nullopt);
}

// Every byte but 00h has a glyph of its own, and no glyph is a control
// character, so the screen can be read back byte for byte.
TEST(Cp437Test, GlyphsAreDistinctAndRoundTrip) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(glyph >= 0xA0 || (glyph >= 0x20 && glyph < 0x7F)) << byte;
    // insert reports false in second when an earlier byte already had this glyph.
    EXPECT_TRUE(seen.insert(glyph).second) << byte;
    EXPECT_EQ(UnicodeToCp437(glyph), byte);
  }
}

TEST(Cp437Test, CharactersOutsideHaveNoByte) {
  // U+0001 and U+007F are refused although bytes 01h and 7Fh exist, because those bytes stand for
  // the glyphs U+263A and U+2302. The others are characters the code page lacks.
  for (char32_t code : {char32_t{0x20AC}, char32_t{0x0001}, char32_t{0x007F},
                        char32_t{0x00C0}, char32_t{0x1F600}}) {
    EXPECT_EQ(UnicodeToCp437(code), std::nullopt) << int(code);
  }
}

TEST(Utf8Test, EncodesAndDecodesEveryGlyph) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(byte));
    std::string bytes;
    AppendUtf8(glyph, bytes);
    const Utf8Char c = DecodeUtf8(bytes);
    EXPECT_EQ(c.status, Utf8Char::kOk) << byte;
    EXPECT_EQ(c.code, glyph) << byte;
    // The length must cover the whole sequence, since a caller steps through text by it.
    EXPECT_EQ(c.length, bytes.size()) << byte;
  }
}

TEST(Utf8Test, KnownForms) {
  std::string out;
  AppendUtf8(0x2550, out);
  EXPECT_EQ(out, "\xE2\x95\x90");
  out.clear();
  AppendUtf8(0xAB, out);
  EXPECT_EQ(out, "\xC2\xAB");
  out.clear();
  // A code point above U+FFFF takes four bytes, a length no glyph of the code page reaches.
  AppendUtf8(0x1F600, out);
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
  EXPECT_EQ(DecodeUtf8(out).code, char32_t{0x1F600});
}

TEST(Utf8Test, BadAndShortSequences) {
  struct Case {
    std::string bytes;
    Utf8Char::Status status;
    size_t length;
  };
  // An incomplete sequence is a valid start that merely ran out, so its length is all the bytes
  // present. An invalid one counts only the bytes that could still begin a character: E0 80 80
  // gives 1, as 80 may not follow E0, while E2 95 ! gives 2 and leaves the exclamation mark to be
  // decoded by itself.
  const Case cases[] = {
      {"\xE2", Utf8Char::kIncomplete, 1},
      {"\xE2\x95", Utf8Char::kIncomplete, 2},
      {"\xF0\x9F\x98", Utf8Char::kIncomplete, 3},
      {"\x80", Utf8Char::kInvalid, 1},
      {"\xC1\xBF", Utf8Char::kInvalid, 1},          // overlong lead
      {"\xE0\x80\x80", Utf8Char::kInvalid, 1},      // overlong
      {"\xED\xA0\x80", Utf8Char::kInvalid, 1},      // surrogate
      {"\xF4\x90\x80\x80", Utf8Char::kInvalid, 1},  // above U+10FFFF
      {"\xF5\x80", Utf8Char::kInvalid, 1},
      {"\xE2\x95!", Utf8Char::kInvalid, 2},
  };
  for (const Case& c : cases) {
    const Utf8Char d = DecodeUtf8(c.bytes);
    EXPECT_EQ(d.status, c.status) << c.bytes.size();
    EXPECT_EQ(d.length, c.length) << c.bytes.size();
  }
}

}  // namespace
}  // namespace trovane
