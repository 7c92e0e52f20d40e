// The choice of a 386 (the DOS build): the pass with string instructions,
// as memchr there is a loop of several instructions a byte while REPNE
// SCASB finds a line's CR in one.
#include "faxlog/clean_lines_pass.h"

namespace trovane {

CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit) {
  return clean_lines::SkipSparsely<clean_lines::StringSearch>(
      p, end, line_start, carried, limit);
}

}  // namespace trovane
