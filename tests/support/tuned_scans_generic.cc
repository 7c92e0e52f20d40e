// A build with the portable scans only has no tuned variants to test.
#include "tests/support/tuned_scans.h"

namespace trovane::testing {

std::vector<SpecialByteVariant> TunedSpecialByteVariants() {
  return {};
}

}  // namespace trovane::testing
