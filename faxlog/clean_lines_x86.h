// The variants of the clean-line scan tuned for x86-64 processors, for the
// tests and the choice in SkipCleanLines: plain SSE2, which every x86-64
// processor has, and AVX2 where the processor has it.
#ifndef TROVANE_FAXLOG_CLEAN_LINES_X86_H_
#define TROVANE_FAXLOG_CLEAN_LINES_X86_H_

#include "faxlog/clean_lines.h"

namespace trovane {

CleanRun SkipCleanLinesSse2(const char* p, const char* end,
                            const char* line_start, size_t carried,
                            size_t limit);
// Only where HaveAvx2() says so.
CleanRun SkipCleanLinesAvx2(const char* p, const char* end,
                            const char* line_start, size_t carried,
                            size_t limit);
bool HaveAvx2();

}  // namespace trovane

#endif  // TROVANE_FAXLOG_CLEAN_LINES_X86_H_
