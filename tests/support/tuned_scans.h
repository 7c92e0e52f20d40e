// The variants of the two log scans as test parameters. The tests of each
// scan are written once and run on the portable variant, the string
// variant and the build's choice everywhere, and on each tuned variant the
// build has.
#ifndef TROVANE_TESTS_SUPPORT_TUNED_SCANS_H_
#define TROVANE_TESTS_SUPPORT_TUNED_SCANS_H_

#include <ostream>
#include <vector>

#include "faxlog/clean_lines.h"
#include "faxlog/marker_search.h"

namespace trovane::testing {

struct CleanLinesVariant {
  const char* name;
  CleanRun (*skip)(const char* p, const char* end, const char* line_start,
                   size_t carried, size_t limit);
};

struct SpecialByteVariant {
  const char* name;
  const char* (*find)(const char* begin, const char* end);
};

inline void PrintTo(const CleanLinesVariant& variant, std::ostream* os) {
  *os << variant.name;
}
inline void PrintTo(const SpecialByteVariant& variant, std::ostream* os) {
  *os << variant.name;
}

// The tuned special-byte searches of this build (SSE2 on x86-64); none
// where the build takes the portable scans. The clean-lines pass has no
// variant beyond the portable and the string one, which every build has.
std::vector<SpecialByteVariant> TunedSpecialByteVariants();

}  // namespace trovane::testing

#endif  // TROVANE_TESTS_SUPPORT_TUNED_SCANS_H_
