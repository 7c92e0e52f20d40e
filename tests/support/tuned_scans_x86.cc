/*
 * Lists the SSE2 and AVX2 scans as parameters for the shared scan tests.
 */
#include "faxlog/clean_lines_x86.h"
#include "faxlog/marker_search_x86.h"
#include "tests/support/tuned_scans.h"

namespace trovane::testing {

std::vector<CleanLinesVariant> TunedCleanLinesVariants() {
  std::vector<CleanLinesVariant> variants{{"Sse2", SkipCleanLinesSse2}};
  // Without this test, a processor lacking AVX2 would stop on an illegal instruction.
  if (HaveAvx2()) variants.push_back({"Avx2", SkipCleanLinesAvx2});
  return variants;
}

std::vector<SpecialByteVariant> TunedSpecialByteVariants() {
  return {{"Sse2", FindSpecialByteSse2}};
}

}  // namespace trovane::testing
