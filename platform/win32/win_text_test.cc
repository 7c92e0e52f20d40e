/*
 * Checks the conversions between code page 437 and UTF-16 in both directions, first for single
 * characters, then for strings. The two directions differ on control codes: Cp437Glyph shows them
 * as pictures, while Utf16FromCp437 leaves them as controls. The full round trips rest on that
 * difference, above all for byte 00h.
 */
#include "platform/win32/win_text.h"

#include <gtest/gtest.h>

namespace trovane::win32 {
namespace {

TEST(Cp437Glyph, ShowsThePcCharacters) {
  struct Case {
    uint8_t byte;
    char16_t glyph;
  };
  // The rows include both sides of each change of range: 0x1F and 0x20, 0x7E to 0x80, and the last
  // byte.
  const Case cases[] = {
      {0x00, u' '},      {0x01, u'\u263A'}, {0x07, u'\u2022'},
      {0x0D, u'\u266A'}, {0x1F, u'\u25BC'}, {0x20, u' '},
      {0x41, u'A'},      {0x7E, u'~'},      {0x7F, u'\u2302'},
      {0x80, u'\u00C7'}, {0x9E, u'\u20A7'}, {0xB3, u'\u2502'},
      {0xC4, u'\u2500'}, {0xC9, u'\u2554'}, {0xCD, u'\u2550'},
      {0xDB, u'\u2588'}, {0xE1, u'\u00DF'}, {0xFE, u'\u25A0'},
      {0xFF, u'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << "byte " << int(c.byte);
  }
}

TEST(Cp437FromCodePoint, ReadsEveryGlyphBackAsItsByte) {
  // 00h shows as a blank, which reads back as the space.
  for (int byte = 1; byte <= 0xFF; ++byte) {
    // Passes only if no two of these bytes share a glyph; FFh is U+00A0, so it stays apart from
    // the space.
    EXPECT_EQ(Cp437FromCodePoint(Cp437Glyph(static_cast<uint8_t>(byte))), byte);
  }
  EXPECT_EQ(Cp437FromCodePoint(Cp437Glyph(0x00)), 0x20);
}

TEST(Cp437FromCodePoint, ControlsAreThemselvesAndOthersHaveNoByte) {
  // Values below 0x80 return before the glyph table is searched.
  EXPECT_EQ(Cp437FromCodePoint(0x03), 0x03);
  EXPECT_EQ(Cp437FromCodePoint(0x0D), 0x0D);
  EXPECT_EQ(Cp437FromCodePoint(0x1B), 0x1B);
  EXPECT_EQ(Cp437FromCodePoint(0x7F), 0x7F);
  EXPECT_EQ(Cp437FromCodePoint(U'\u20AC'), -1);  // euro sign
  EXPECT_EQ(Cp437FromCodePoint(U'\u00C0'), -1);  // A grave
  // Lies beyond 16 bits, so the argument must stay a char32_t.
  EXPECT_EQ(Cp437FromCodePoint(U'\U0001F600'), -1);
}

TEST(Cp437FromUtf16, ConvertsAndMarksWhatItLacks) {
  EXPECT_EQ(Cp437FromUtf16(u"C:\\BBS"), "C:\\BBS");
  EXPECT_EQ(Cp437FromUtf16(u"caf\u00E9"), "caf\x82");
  EXPECT_EQ(Cp437FromUtf16(u"\u20AC5"), "?5");
  // A surrogate pair is one character, one "?".
  EXPECT_EQ(Cp437FromUtf16(u"a\U0001F600b"), "a?b");
  // A lone surrogate half too.
  EXPECT_EQ(Cp437FromUtf16(std::u16string(u"a") + char16_t(0xDC00) + u"b"),
            "a?b");
  EXPECT_EQ(Cp437FromUtf16(u""), "");
}

TEST(Utf16FromCp437, KeepsControlsAndMapsTheHighHalf) {
  EXPECT_EQ(Utf16FromCp437("C:\\BBS\\MCMAIL1.INH"), u"C:\\BBS\\MCMAIL1.INH");
  // Cp437Glyph would turn the first of these into U+263A; names need the control itself.
  EXPECT_EQ(Utf16FromCp437("\x01\x1A"), u"\u0001\u001A");
  EXPECT_EQ(Utf16FromCp437("\x82\xFF"), u"\u00E9\u00A0");
  std::string all;
  for (int byte = 0; byte <= 0xFF; ++byte)
    all.push_back(static_cast<char>(byte));
  // Here 00h survives too, because it travels as U+0000 and not as a blank.
  EXPECT_EQ(Cp437FromUtf16(Utf16FromCp437(all)), all);
}

}  // namespace
}  // namespace trovane::win32
