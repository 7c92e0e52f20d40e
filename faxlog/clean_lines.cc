#include "faxlog/clean_lines.h"

#include <cstdint>
#include <cstring>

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

// Bit i of each mask stands for byte i of a 64-byte window.
struct WindowMasks {
  uint64_t cr;
  uint64_t lf;
  uint64_t low;  // bytes of 1Ah or below, CR and LF among them
};

// Whether the window at `p` is clean (see SkipCleanLines).
__attribute__((always_inline)) inline bool Clean(const WindowMasks& m) {
  bool only_cr_lf = (m.low & ~(m.cr | m.lf)) == 0;
  bool pairs = m.lf == (m.cr << 1);
  bool cr_inside = (m.cr >> 63) == 0;
  return only_cr_lf & pairs & cr_inside;
}

// Everything about the lines of the run is worked out once it has ended,
// from the bytes: inside the run every CR ends a line and every LF closes a
// CR LF. The window loop itself only tells clean windows from others and
// keeps line lengths in check.
CleanRun Finish(const char* begin, const char* stop, const char* line_start) {
  CleanRun run;
  run.stop = stop;
  run.line_start = line_start;
  size_t length = size_t(stop - begin);
  const char* last_lf = static_cast<const char*>(memrchr(begin, kLf, length));
  if (last_lf == nullptr) return run;  // no line ended
  run.line_start = last_lf + 1;
  run.last_end = last_lf - 1;
  const char* earlier_lf = static_cast<const char*>(
      memrchr(begin, kLf, size_t(run.last_end - begin)));
  run.last_begin = earlier_lf == nullptr ? line_start : earlier_lf + 1;
  run.lines = earlier_lf == nullptr ? 1 : 2;
  return run;
}

// The loop over the windows, the same for each implementation; a macro so
// that each copy is compiled for its own instruction set.
//
// A line can reach `limit` only across a long stretch of windows without a
// CR. `since` counts the bytes from the start of the window after the last
// one with a CR (or from where the open line's bytes began); while it
// stays well below the limit no line can be long, and when it does not the
// run stops, leaving that line to the exact byte-by-byte path.
#define TROVANE_CLEAN_RUN_LOOP(classify)           \
  const char* begin = p;                           \
  size_t since = carried + size_t(p - line_start); \
  while (end - p >= 64) {                          \
    WindowMasks m = classify(p);                   \
    if (!Clean(m) || since + 128 >= limit) break;  \
    since = m.cr != 0 ? 0 : since + 64;            \
    p += 64;                                       \
  }                                                \
  return Finish(begin, p, line_start)

#if defined(TROVANE_X86_VECTORS)

inline uint64_t Mask16(__m128i hits) {
  return static_cast<uint16_t>(_mm_movemask_epi8(hits));
}

__attribute__((always_inline)) inline WindowMasks ClassifySse2(const char* p) {
  WindowMasks m{0, 0, 0};
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i highest = _mm_set1_epi8(kHighestSteering);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    m.cr |= Mask16(_mm_cmpeq_epi8(v, cr)) << (16 * i);
    m.lf |= Mask16(_mm_cmpeq_epi8(v, lf)) << (16 * i);
    // Unsigned saturating subtraction leaves 0 exactly for bytes <= 1Ah.
    m.low |= Mask16(_mm_cmpeq_epi8(_mm_subs_epu8(v, highest), zero))
             << (16 * i);
  }
  return m;
}

// Every processor with AVX2 has the bit-counting instructions too.
#define TROVANE_AVX2_TARGET target("avx2,bmi,bmi2,lzcnt,popcnt")

__attribute__((TROVANE_AVX2_TARGET, always_inline)) inline uint64_t Mask32(
    __m256i hits) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

__attribute__((TROVANE_AVX2_TARGET, always_inline)) inline WindowMasks
ClassifyAvx2(const char* p) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i highest = _mm256_set1_epi8(kHighestSteering);
  const __m256i zero = _mm256_setzero_si256();
  __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  WindowMasks m;
  m.cr = Mask32(_mm256_cmpeq_epi8(a, cr)) | Mask32(_mm256_cmpeq_epi8(b, cr))
                                                << 32;
  m.lf = Mask32(_mm256_cmpeq_epi8(a, lf)) | Mask32(_mm256_cmpeq_epi8(b, lf))
                                                << 32;
  m.low = Mask32(_mm256_cmpeq_epi8(_mm256_subs_epu8(a, highest), zero)) |
          Mask32(_mm256_cmpeq_epi8(_mm256_subs_epu8(b, highest), zero)) << 32;
  return m;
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
  TROVANE_CLEAN_RUN_LOOP(ClassifySse2);
}

__attribute__((TROVANE_AVX2_TARGET)) CleanRun SkipCleanLinesAvx2(
    const char* p, const char* end, const char* line_start, size_t carried,
    size_t limit) {
  TROVANE_CLEAN_RUN_LOOP(ClassifyAvx2);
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
