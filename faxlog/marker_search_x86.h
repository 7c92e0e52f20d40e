// The search for the special bytes on x86-64 vectors (SSE2, which every
// x86-64 processor has), for the tests and the choice in FindSpecialByte.
#ifndef TROVANE_FAXLOG_MARKER_SEARCH_X86_H_
#define TROVANE_FAXLOG_MARKER_SEARCH_X86_H_

#include "faxlog/marker_search.h"

namespace trovane {

const char* FindSpecialByteSse2(const char* begin, const char* end);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_MARKER_SEARCH_X86_H_
