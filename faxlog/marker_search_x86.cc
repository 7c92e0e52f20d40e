// The x86-64 build's search, on SSE2 vectors.
#include <emmintrin.h>

#include <cstdint>

#include "faxlog/marker_search.h"

namespace trovane {
namespace {

// Bit i set when byte i of v is one of the special bytes.
inline unsigned ExactMask(__m128i v) {
  __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D)),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A))));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Nonzero when some byte of v is at most kHighestSpecial: the unsigned
// saturating subtraction leaves 0 exactly there.
inline unsigned LowMask(__m128i v) {
  __m128i low =
      _mm_subs_epu8(v, _mm_set1_epi8(static_cast<char>(kHighestSpecial)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())));
}

inline __m128i Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

const char* FindSpecialByteSse2(const char* p, const char* end) {
  while (end - p >= 64) {
    __m128i a = Load(p);
    __m128i b = Load(p + 16);
    __m128i c = Load(p + 32);
    __m128i d = Load(p + 48);
    // A low byte in any of the four vectors survives the minimum in its lane. A tab (09h) gets
    // through too, but its exact mask is 0 and the loop goes on.
    __m128i lowest = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
    if (LowMask(lowest) != 0) {
      uint64_t mask = uint64_t{ExactMask(a)} | uint64_t{ExactMask(b)} << 16 |
                      uint64_t{ExactMask(c)} << 32 |
                      uint64_t{ExactMask(d)} << 48;
      // Bits follow address order: a CR at byte 5 of c sets bit 37, giving p + 37. The test for 0
      // must stay, as __builtin_ctzll(0) is undefined.
      if (mask != 0) return p + __builtin_ctzll(mask);
    }
    p += 64;
  }
  while (end - p >= 16) {
    unsigned mask = ExactMask(Load(p));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
  while (p < end && !IsSpecialByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

const char* FindSpecialByte(const char* begin, const char* end) {
  return FindSpecialByteSse2(begin, end);
}

}  // namespace trovane
