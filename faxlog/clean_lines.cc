#include "faxlog/clean_lines.h"

#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__SSE2__)
#define TROVANE_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace trovane {
namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
// Every byte that steers the splitting is at most the end-of-file mark.
constexpr char kHighestSteering = 0x1A;

// The last LF in [begin, end), or nullptr. Runs end seldom (at a block's
// end or a window that is not clean), and the LF sought is at most a line
// or two back, so a plain loop does; memrchr is not everywhere.
const char* LastLf(const char* begin, const char* end) {
  while (end != begin) {
    if (*--end == kLf) return end;
  }
  return nullptr;
}

// Everything about the lines of the run is worked out once it has ended,
// from the bytes: inside the run every CR ends a line and every LF closes a
// CR LF. The window loops only tell clean windows from others and keep the
// line lengths in check.
CleanRun Finish(const char* begin, const char* stop, const char* line_start) {
  // A CR in the last byte of the last window has its LF beyond the run,
  // unchecked: that CR is left to the caller.
  if (stop > begin && stop[-1] == kCr) --stop;
  CleanRun run;
  run.stop = stop;
  run.line_start = line_start;
  const char* last_lf = LastLf(begin, stop);
  if (last_lf == nullptr) return run;  // no line ended
  run.line_start = last_lf + 1;
  run.last_end = last_lf - 1;
  const char* earlier_lf = LastLf(begin, run.last_end);
  run.last_begin = earlier_lf == nullptr ? line_start : earlier_lf + 1;
  run.lines = earlier_lf == nullptr ? 1 : 2;
  return run;
}

// What each window loop keeps of the run's line lengths. A line can reach
// `limit` only across a long stretch of windows without a CR. `since`
// counts the bytes from the start of the window after the last one with a
// CR (or, at first, the open line's bytes so far); a line ending in the
// next window is shorter than since + 128, so while that stays below the
// limit no line can be long. When it does not, the run stops and leaves
// that line to the exact byte-by-byte path.
inline bool RoomForWindow(size_t since, size_t limit) {
  return since + 128 < limit;
}

#if defined(TROVANE_X86_VECTORS)

// The tests of one vector of bytes `v`, whose bytes one place before are
// `before`: a byte of 1Ah or below that is neither CR nor LF, an LF not
// right after a CR, or a CR not right before an LF (seen in the next lane)
// leaves a lane set in the result. `crs` collects the CRs.
inline __m128i Unclean16(__m128i v, __m128i before, __m128i* crs) {
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  __m128i is_cr = _mm_cmpeq_epi8(v, cr);
  __m128i is_lf = _mm_cmpeq_epi8(v, lf);
  __m128i after_cr = _mm_cmpeq_epi8(before, cr);
  // Unsigned saturating subtraction leaves 0 exactly for bytes <= 1Ah.
  __m128i low = _mm_cmpeq_epi8(
      _mm_subs_epu8(v, _mm_set1_epi8(kHighestSteering)), _mm_setzero_si128());
  *crs = _mm_or_si128(*crs, is_cr);
  return _mm_or_si128(_mm_xor_si128(is_lf, after_cr),
                      _mm_xor_si128(low, _mm_or_si128(is_lf, is_cr)));
}

inline __m128i Load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Every processor with AVX2 has the bit-counting instructions too.
#define TROVANE_AVX2_TARGET target("avx2,bmi,bmi2,lzcnt,popcnt")

__attribute__((TROVANE_AVX2_TARGET, always_inline)) inline __m256i Unclean32(
    __m256i v, __m256i before, __m256i* crs) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  __m256i is_cr = _mm256_cmpeq_epi8(v, cr);
  __m256i is_lf = _mm256_cmpeq_epi8(v, lf);
  __m256i after_cr = _mm256_cmpeq_epi8(before, cr);
  __m256i low =
      _mm256_cmpeq_epi8(_mm256_subs_epu8(v, _mm256_set1_epi8(kHighestSteering)),
                        _mm256_setzero_si256());
  *crs = _mm256_or_si256(*crs, is_cr);
  return _mm256_or_si256(_mm256_xor_si256(is_lf, after_cr),
                         _mm256_xor_si256(low, _mm256_or_si256(is_lf, is_cr)));
}

__attribute__((TROVANE_AVX2_TARGET, always_inline)) inline __m256i Load32(
    const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

#endif

using Implementation = CleanRun (*)(const char*, const char*, const char*,
                                    size_t, size_t);

Implementation Choose() {
  return HaveAvx2() ? SkipCleanLinesAvx2 : SkipCleanLinesSse2;
}

}  // namespace

#if defined(TROVANE_X86_VECTORS)

bool HaveAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

CleanRun SkipCleanLinesSse2(const char* p, const char* end,
                            const char* line_start, size_t carried,
                            size_t limit) {
  const char* begin = p;
  // An LF right behind a CR that the caller has dealt with is no part of a
  // CR LF of this run.
  if (p[-1] != kCr) {
    size_t since = carried + size_t(p - line_start);
    while (end - p >= 64 && RoomForWindow(since, limit)) {
      __m128i crs = _mm_setzero_si128();
      __m128i unclean = _mm_setzero_si128();
      for (int i = 0; i < 64; i += 16) {
        unclean = _mm_or_si128(
            unclean, Unclean16(Load16(p + i), Load16(p + i - 1), &crs));
      }
      if (_mm_movemask_epi8(unclean) != 0) break;
      since = _mm_movemask_epi8(crs) != 0 ? 0 : since + 64;
      p += 64;
    }
  }
  return Finish(begin, p, line_start);
}

__attribute__((TROVANE_AVX2_TARGET)) CleanRun SkipCleanLinesAvx2(
    const char* p, const char* end, const char* line_start, size_t carried,
    size_t limit) {
  const char* begin = p;
  if (p[-1] != kCr) {
    size_t since = carried + size_t(p - line_start);
    while (end - p >= 64 && RoomForWindow(since, limit)) {
      __m256i crs = _mm256_setzero_si256();
      __m256i unclean =
          _mm256_or_si256(Unclean32(Load32(p), Load32(p - 1), &crs),
                          Unclean32(Load32(p + 32), Load32(p + 31), &crs));
      if (!_mm256_testz_si256(unclean, unclean)) break;
      since = _mm256_testz_si256(crs, crs) ? since + 64 : 0;
      p += 64;
    }
  }
  return Finish(begin, p, line_start);
}

#else

// Without vector instructions the caller's byte search does all the work.
bool HaveAvx2() {
  return false;
}

CleanRun SkipCleanLinesSse2(const char* p, const char*, const char* line_start,
                            size_t, size_t) {
  CleanRun run;
  run.stop = p;
  run.line_start = line_start;
  return run;
}

CleanRun SkipCleanLinesAvx2(const char* p, const char* end,
                            const char* line_start, size_t carried,
                            size_t limit) {
  return SkipCleanLinesSse2(p, end, line_start, carried, limit);
}

#endif

CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit) {
  static const Implementation implementation = Choose();
  return implementation(p, end, line_start, carried, limit);
}

}  // namespace trovane
