/*
 * Hands the special-byte tests their one tuned search, the SSE2 one.
 */
#include "tests/support/tuned_scans.h"

namespace trovane::testing {

std::vector<SpecialByteVariant> TunedSpecialByteVariants() {
  return {{"Sse2", FindSpecialByteSse2}};
}

}  // namespace trovane::testing
