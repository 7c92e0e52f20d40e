/*
 * Turns both halves of a call site into hex digits in one pass.
 */
#include "base/failure.h"

namespace trovane {

Text FormatCallSite(CallSite site) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Index 4 is never overwritten, so its colon stays.
  Text text(9, ':');
  for (int i = 0; i < 4; ++i) {
    int shift = 12 - 4 * i;
    text[size_t(i)] = kDigits[(site.segment >> shift) & 0xF];
    text[size_t(5 + i)] = kDigits[(site.offset >> shift) & 0xF];
  }
  return text;
}

}  // namespace trovane
