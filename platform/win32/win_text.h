// Code page 437 and the UTF-16 of the Windows API. Pure: it builds and is
// tested on every platform.
#ifndef TROVANE_PLATFORM_WIN32_WIN_TEXT_H_
#define TROVANE_PLATFORM_WIN32_WIN_TEXT_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace trovane::win32 {

// The byte shown for a character that code page 437 lacks, as Windows'
// own conversion to an OEM code page puts it: "?". In a path it is a
// wildcard, so such a name is refused rather than mistaken for another.
inline constexpr char kNoCp437Form = '?';

// The glyph the PC shows for a code page 437 byte: the line-drawing and
// accented characters for 80h-FFh, the symbols of the video ROM for
// 01h-1Fh and 7Fh, a blank for 00h.
char16_t Cp437Glyph(uint8_t byte);

// The code page 437 byte of a Unicode character, -1 when there is none.
// ASCII, the C0 controls among it, is itself; the glyphs of 01h-1Fh and
// 7Fh are read back as those bytes too.
int Cp437FromCodePoint(char32_t code_point);

// UTF-16 to code page 437, kNoCp437Form for characters it lacks (surrogate
// pairs included).
Text Cp437FromUtf16(std::u16string_view text);

// Code page 437 bytes as characters: below 80h as ASCII (controls stay
// controls), 80h-FFh as their glyphs. For names handed to Windows.
std::u16string Utf16FromCp437(std::string_view bytes);

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN_TEXT_H_
