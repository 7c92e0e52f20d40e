#include "faxlog/marker_search.h"

#include <cstdint>
#include <cstring>

namespace trovane {
namespace {

const char* FindSpecialByteScalar(const char* p, const char* end) {
  while (p < end && !IsSpecialByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace

const char* FindSpecialByteGeneric(const char* p, const char* end) {
  // Eight bytes at a time: a word with a byte below kHighestSpecial + 1
  // has that byte's top bit set in (x - 0x0101..*n) & ~x & 0x8080...
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kTops = 0x8080808080808080ull;
  while (end - p >= 8) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if (((x - kOnes * (kHighestSpecial + 1)) & ~x & kTops) != 0) {
      // A low byte, which may be a tab or another plain one.
      const char* hit = FindSpecialByteScalar(p, p + 8);
      if (hit != p + 8) return hit;
    }
    p += 8;
  }
  return FindSpecialByteScalar(p, end);
}

}  // namespace trovane
