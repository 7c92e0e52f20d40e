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
const char* FindSpecialByte(const char* begin, const char* end);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_MARKER_SEARCH_H_
