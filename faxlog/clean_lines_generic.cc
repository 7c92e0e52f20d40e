// The choice of every machine but a 386: the portable pass, whose memchr
// is the C library's vector code where the processor has vectors.
#include "faxlog/clean_lines_pass.h"

namespace trovane {

CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit) {
  return clean_lines::SkipSparsely<clean_lines::PortableSearch>(
      p, end, line_start, carried, limit);
}

}  // namespace trovane
