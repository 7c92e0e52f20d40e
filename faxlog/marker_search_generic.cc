// The choice of a machine without a tuned variant: the portable search.
#include "faxlog/marker_search.h"

namespace trovane {

const char* FindSpecialByte(const char* begin, const char* end) {
  return FindSpecialByteGeneric(begin, end);
}

}  // namespace trovane
