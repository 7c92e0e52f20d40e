// Both variants of the clean-lines pass, on every build, for the tests.
#include "faxlog/clean_lines_pass.h"

namespace trovane {

using clean_lines::PortableSearch;
using clean_lines::SkipSparsely;
using clean_lines::StringSearch;

CleanRun SkipCleanLinesPortable(const char* p, const char* end,
                                const char* line_start, size_t carried,
                                size_t limit) {
  return SkipSparsely<PortableSearch>(p, end, line_start, carried, limit);
}

CleanRun SkipCleanLinesStrings(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit) {
  return SkipSparsely<StringSearch>(p, end, line_start, carried, limit);
}

}  // namespace trovane
