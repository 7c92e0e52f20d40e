#include "platform/win32/win_text.h"

// The code page 437 table is shared with the POSIX terminal: one picture of
// the PC character set for both backends.
#include "platform/pc/cp437.h"

namespace trovane::win32 {
namespace {

constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastSurrogate = 0xDFFF;

}  // namespace

char16_t Cp437Glyph(uint8_t byte) {
  // Every glyph of code page 437 lies in the Basic Multilingual Plane, so
  // one UTF-16 unit holds it.
  return static_cast<char16_t>(Cp437ToUnicode(byte));
}

int Cp437FromCodePoint(char32_t code_point) {
  // ASCII, its C0 controls among them, is itself: a typed Ctrl+C is 03h,
  // not the heart glyph's byte read back.
  if (code_point < 0x80) return static_cast<int>(code_point);
  std::optional<uint8_t> byte = UnicodeToCp437(code_point);
  return byte ? *byte : -1;
}

Text Cp437FromUtf16(std::u16string_view text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit >= kFirstSurrogate && unit <= kLastSurrogate) {
      // A character beyond the BMP: never in code page 437. Its second
      // half goes with it.
      if (unit < kFirstLowSurrogate && i + 1 < text.size() &&
          text[i + 1] >= kFirstLowSurrogate && text[i + 1] <= kLastSurrogate) {
        ++i;
      }
      out.push_back(kNoCp437Form);
      continue;
    }
    int byte = Cp437FromCodePoint(unit);
    out.push_back(byte < 0 ? kNoCp437Form : static_cast<char>(byte));
  }
  return out;
}

std::u16string Utf16FromCp437(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    out.push_back(byte < 0x80 ? static_cast<char16_t>(byte)
                              : static_cast<char16_t>(kCp437Glyphs[byte]));
  }
  return out;
}

}  // namespace trovane::win32
