// A build with the portable scans only has no tuned look at a record.
#include "tests/support/tuned_record_scans.h"

namespace trovane::testing {

std::vector<RecordAheadVariant> TunedRecordAheadVariants() {
  return {};
}

}  // namespace trovane::testing
