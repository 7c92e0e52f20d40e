// UTF-8, the encoding the terminal speaks (RFC 3629). Header-only, for the
// same reason as cp437.h.
#ifndef TROVANE_PLATFORM_PC_UTF8_H_
#define TROVANE_PLATFORM_PC_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trovane {

// Appends the UTF-8 form of a Unicode scalar value.
inline void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// One character at the front of a byte string.
struct Utf8Char {
  enum Status : uint8_t {
    kOk,          // `code` holds the character, `length` its bytes
    kIncomplete,  // a valid beginning; more bytes are needed
    kInvalid,     // `length` bytes at the front form no character
  };
  Status status;
  char32_t code;
  size_t length;
};

// Decodes the first character of `bytes` (not empty). Overlong forms,
// surrogates and values above U+10FFFF are invalid, as RFC 3629 says; an
// invalid sequence is as long as its bytes up to the first one that cannot
// continue it.
inline Utf8Char DecodeUtf8(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {Utf8Char::kOk, lead, 1};
  size_t need;
  char32_t code;
  // Range of the second byte (RFC 3629, section 4).
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Char::kInvalid, 0, 1};
  }
  for (size_t i = 1; i < need; ++i) {
    if (i >= bytes.size()) return {Utf8Char::kIncomplete, 0, i};
    const uint8_t b = byte(i);
    const bool fits =
        i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) return {Utf8Char::kInvalid, 0, i};
    code = (code << 6) | (b & 0x3F);
  }
  return {Utf8Char::kOk, code, need};
}

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_UTF8_H_
