// The special-byte search with string instructions: the four bytes are
// sought one after the other, each only as far as the nearest found so
// far. In a log the CR that ends the line comes first, and the other three
// searches then cover just the line before it.
#include "faxlog/marker_search.h"
#include "faxlog/string_scan.h"

namespace trovane {

const char* FindSpecialByteStrings(const char* p, const char* end) {
  end = ScanFor(p, end, 0x0D);
  end = ScanFor(p, end, 0x0A);
  end = ScanFor(p, end, 0x00);
  return ScanFor(p, end, 0x1A);
}

}  // namespace trovane
