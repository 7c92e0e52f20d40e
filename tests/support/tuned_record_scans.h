// The tuned variants of the look at a Lastuser record (lastuser/
// record_scan.h) as test parameters: the tests hold each one, and the
// build's choice, to the full scan.
#ifndef TROVANE_TESTS_SUPPORT_TUNED_RECORD_SCANS_H_
#define TROVANE_TESTS_SUPPORT_TUNED_RECORD_SCANS_H_

#include <cstddef>
#include <vector>

#include "lastuser/record_scan.h"

namespace trovane::testing {

struct RecordAheadVariant {
  const char* name;
  size_t (*ahead)(const char* bytes);
};

// SSE2 on x86-64; none where the build takes the portable scans.
std::vector<RecordAheadVariant> TunedRecordAheadVariants();

}  // namespace trovane::testing

#endif  // TROVANE_TESTS_SUPPORT_TUNED_RECORD_SCANS_H_
