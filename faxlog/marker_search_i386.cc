// The choice of a 386 (the DOS build): the search with string instructions.
#include "faxlog/marker_search.h"

namespace trovane {

const char* FindSpecialByte(const char* begin, const char* end) {
  return FindSpecialByteStrings(begin, end);
}

}  // namespace trovane
