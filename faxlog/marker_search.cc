#include "faxlog/marker_search.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trovane {
namespace {

// Every special byte is at most 1Ah, while the text of a log line is almost
// all printable (20h and up). The wide loops below first ask the cheap
// question "is any byte at most 1Ah?" and only then look for the exact
// four values.
constexpr unsigned char kHighestSpecial = 0x1A;

const char* FindSpecialByteScalar(const char* p, const char* end) {
  while (p < end && !IsSpecialByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

#if defined(__SSE2__)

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

#endif

}  // namespace

const char* FindSpecialByte(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 64) {
    __m128i a = Load(p);
    __m128i b = Load(p + 16);
    __m128i c = Load(p + 32);
    __m128i d = Load(p + 48);
    __m128i lowest = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
    if (LowMask(lowest) != 0) {
      uint64_t mask = uint64_t{ExactMask(a)} | uint64_t{ExactMask(b)} << 16 |
                      uint64_t{ExactMask(c)} << 32 |
                      uint64_t{ExactMask(d)} << 48;
      if (mask != 0) return p + __builtin_ctzll(mask);
    }
    p += 64;
  }
  while (end - p >= 16) {
    unsigned mask = ExactMask(Load(p));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#else
  // Eight bytes at a time: a word with a byte below kHighestSpecial + 1
  // has that byte's top bit set in (x - 0x0101..*n) & ~x & 0x8080...
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kTops = 0x8080808080808080ull;
  while (end - p >= 8) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if (((x - kOnes * (kHighestSpecial + 1)) & ~x & kTops) != 0) {
      const char* hit = FindSpecialByteScalar(p, p + 8);
      if (hit != p + 8) return hit;
    }
    p += 8;
  }
#endif
  return FindSpecialByteScalar(p, end);
}

}  // namespace trovane
