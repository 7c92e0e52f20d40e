// The clean-line scan on x86-64 vectors: SSE2 everywhere, AVX2 where the
// processor has it, chosen once at the first scan.
#include "faxlog/clean_lines_x86.h"

#include <immintrin.h>

namespace trovane {
namespace {

// The tests of one vector of bytes `v`, whose bytes one place before are
// `before`: a byte of 1Ah or below that is neither CR nor LF, an LF not
// right after a CR, or a CR not right before an LF (seen in the next lane)
// leaves a lane set in the result. `crs` collects the CRs.
inline __m128i Unclean16(__m128i v, __m128i before, __m128i* crs) {
  const __m128i cr = _mm_set1_epi8(kCleanCr);
  const __m128i lf = _mm_set1_epi8(kCleanLf);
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
  const __m256i cr = _mm256_set1_epi8(kCleanCr);
  const __m256i lf = _mm256_set1_epi8(kCleanLf);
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

using Variant = CleanRun (*)(const char*, const char*, const char*, size_t,
                             size_t);

Variant Choose() {
  return HaveAvx2() ? SkipCleanLinesAvx2 : SkipCleanLinesSse2;
}

}  // namespace

bool HaveAvx2() {
  // Safe to ask before the processor model is set up by the constructors.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

CleanRun SkipCleanLinesSse2(const char* p, const char* end,
                            const char* line_start, size_t carried,
                            size_t limit) {
  const char* begin = p;
  // An LF right behind a CR that the caller has dealt with is no part of a
  // CR LF of this run.
  if (p[-1] != kCleanCr) {
    size_t since = carried + size_t(p - line_start);
    while (end - p >= 64 && RoomForCleanWindow(since, limit)) {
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
  return FinishCleanRun(begin, p, line_start);
}

__attribute__((TROVANE_AVX2_TARGET)) CleanRun SkipCleanLinesAvx2(
    const char* p, const char* end, const char* line_start, size_t carried,
    size_t limit) {
  const char* begin = p;
  if (p[-1] != kCleanCr) {
    size_t since = carried + size_t(p - line_start);
    while (end - p >= 64 && RoomForCleanWindow(since, limit)) {
      __m256i crs = _mm256_setzero_si256();
      __m256i unclean =
          _mm256_or_si256(Unclean32(Load32(p), Load32(p - 1), &crs),
                          Unclean32(Load32(p + 32), Load32(p + 31), &crs));
      if (!_mm256_testz_si256(unclean, unclean)) break;
      since = _mm256_testz_si256(crs, crs) ? since + 64 : 0;
      p += 64;
    }
  }
  return FinishCleanRun(begin, p, line_start);
}

CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit) {
  static const Variant variant = Choose();
  return variant(p, end, line_start, carried, limit);
}

const CleanLinesPass kBuildsCleanLinesPass = SkipCleanLines;

}  // namespace trovane
