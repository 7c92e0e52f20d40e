// The choice of a machine without a tuned variant: the portable scan.
#include "faxlog/clean_lines.h"

namespace trovane {

CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit) {
  return SkipCleanLinesGeneric(p, end, line_start, carried, limit);
}

const CleanLinesPass kBuildsCleanLinesPass = SkipCleanLines;

}  // namespace trovane
