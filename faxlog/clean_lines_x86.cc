// The clean-line scan on x86-64 vectors: SSE2 everywhere, AVX2 where the
// processor has it, chosen once at the first scan.
#include "faxlog/clean_lines_x86.h"

#include <cpuid.h>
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
  // Asked of CPUID here, at the first scan, rather than through
  // __builtin_cpu_supports: that links the C runtime's processor model,
  // whose constructor runs some twenty CPUID leaves at every start, each a
  // trap to the hypervisor on a virtual machine (about a tenth of the
  // start of a run that reads no log).
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kPopcnt = 1u << 23, kOsXsave = 1u << 27, kAvx = 1u << 28;
  if ((ecx & (kPopcnt | kOsXsave | kAvx)) != (kPopcnt | kOsXsave | kAvx)) {
    return false;
  }
  // The system saves the SSE and AVX registers (XCR0 bits 1 and 2).
  unsigned xcr0_low, xcr0_high;
  asm("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 0x6) != 0x6) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kBmi1 = 1u << 3, kAvx2 = 1u << 5, kBmi2 = 1u << 8;
  return (ebx & (kBmi1 | kAvx2 | kBmi2)) == (kBmi1 | kAvx2 | kBmi2);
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

// The line reader's pass is the sparse one: it searches every byte for
// 1Ah only, with the C library's vector memchr, and CR only where it
// needs a line end, where the windows test every byte against four rules.
// On a 256 MiB log in the page cache that is 18 ms against 22 ms, beside
// 17 ms for `cat` to copy it. The windows stay SkipCleanLines, which its
// tests and the other variants hold to.
const CleanLinesPass kBuildsCleanLinesPass = SkipCleanLinesSparse;

}  // namespace trovane
