// The choice of a 386 (the DOS build). The line reader runs the pass with
// string instructions: the windows' 64-bit words cost a 16-bit processor
// several instructions each, while REPNE SCASB finds a line's CR in one.
// SkipCleanLines keeps the windows' runs, which its callers may count on.
#include "faxlog/clean_lines.h"

namespace trovane {

CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit) {
  return SkipCleanLinesGeneric(p, end, line_start, carried, limit);
}

const CleanLinesPass kBuildsCleanLinesPass = SkipCleanLinesStrings;

}  // namespace trovane
