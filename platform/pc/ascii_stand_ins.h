// ASCII stand-ins for the glyphs of code page 437, for a terminal whose
// character set is not UTF-8 (the C or POSIX locale, an ISO 8859 one): a
// frame drawn with them is still a frame. Header-only, like cp437.h.
//
//   single horizontal rules  -      double horizontal rules  =
//   vertical rules           |      corners, tees, crossings +
//   arrows and pointers     > <     shades and blocks        #
//   ASCII glyphs             themselves (00h and FFh: a blank)
//   anything else            ?
#ifndef TROVANE_PLATFORM_PC_ASCII_STAND_INS_H_
#define TROVANE_PLATFORM_PC_ASCII_STAND_INS_H_

#include <array>
#include <cstdint>

#include "platform/pc/cp437.h"

namespace trovane {

// The stand-in for one glyph, chosen by its Unicode code point.
constexpr char AsciiStandInForGlyph(char32_t glyph) {
  if (glyph >= 0x20 && glyph <= 0x7E) return static_cast<char>(glyph);
  switch (glyph) {
    case 0x0000:  // 00h, shown as a blank
    case 0x00A0:  // FFh, the no-break space
      return ' ';
    case 0x2500:  // ─
      return '-';
    case 0x2550:  // ═
      return '=';
    case 0x2502:  // │
    case 0x2551:  // ║
      return '|';
    case 0x2192:  // → 1Ah
    case 0x25BA:  // ► 10h
    case 0x00BB:  // » AFh, which the usage screen uses as a pointer
      return '>';
    case 0x2190:  // ← 1Bh
    case 0x25C4:  // ◄ 11h
    case 0x00AB:  // « AEh
      return '<';
    case 0x25A0:  // ■ FEh
      return '#';
    default: break;
  }
  // Box drawing (U+2500-257F): what is left are corners, tees and
  // crossings, single, double and mixed.
  if (glyph >= 0x2500 && glyph <= 0x257F) return '+';
  // Block elements and shades (U+2580-259F).
  if (glyph >= 0x2580 && glyph <= 0x259F) return '#';
  return '?';
}

// The stand-in of every byte of code page 437.
inline constexpr std::array<char, 256> kAsciiStandIns = [] {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = AsciiStandInForGlyph(byte == 0 ? 0 : kCp437Glyphs[byte]);
  }
  return table;
}();

constexpr char AsciiStandIn(uint8_t byte) {
  return kAsciiStandIns[byte];
}

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_ASCII_STAND_INS_H_
