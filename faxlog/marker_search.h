// The fast search for the bytes that steer the splitting of the fax log
// into lines. Everything else in a log line is plain data, so the splitter
// only ever looks at these.
#ifndef TROVANE_FAXLOG_MARKER_SEARCH_H_
#define TROVANE_FAXLOG_MARKER_SEARCH_H_

#include <cstddef>

namespace trovane {

// NUL (dropped from lines), LF, CR and the DOS end-of-file mark 1Ah.
inline bool IsSpecialByte(unsigned char byte) {
  return byte == 0x00 || byte == 0x0A || byte == 0x0D || byte == 0x1A;
}

// The first special byte in [begin, end), or `end` when there is none.
// The build's variant, chosen by the file CMake builds: SSE2 on x86-64,
// string instructions on a 386, the portable one elsewhere.
const char* FindSpecialByte(const char* begin, const char* end);

// The portable variant, eight bytes at a time.
const char* FindSpecialByteGeneric(const char* begin, const char* end);

// With the string instructions of the x86 (REPNE SCASB, one search per
// byte value), the choice of a 386; the portable searches of
// string_scan.h on other processors.
const char* FindSpecialByteStrings(const char* begin, const char* end);

// On SSE2 vectors, which every x86-64 processor has; built only there
// (marker_search_x86.cc).
const char* FindSpecialByteSse2(const char* begin, const char* end);

// Every special byte is at most 1Ah, while the text of a log line is almost
// all printable (20h and up). The wide loops of the variants first ask the
// cheap question "is any byte at most 1Ah?" and only then look for the
// exact four values.
inline constexpr unsigned char kHighestSpecial = 0x1A;

}  // namespace trovane

#endif  // TROVANE_FAXLOG_MARKER_SEARCH_H_
