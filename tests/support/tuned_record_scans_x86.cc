/*
 * Hands the record tests their one tuned variant, the SSE2 look.
 */
#include "tests/support/tuned_record_scans.h"

namespace trovane::testing {

std::vector<RecordAheadVariant> TunedRecordAheadVariants() {
  return {{"Sse2", UsualRecordAheadSse2}};
}

}  // namespace trovane::testing
