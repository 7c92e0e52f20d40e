// The choice of a machine without a tuned variant (the DOS build among
// them): the full scan tells every record's end.
#include "lastuser/record_scan.h"

namespace trovane {

size_t UsualRecordAhead(const char* bytes) {
  (void)bytes;
  return 0;
}

}  // namespace trovane
