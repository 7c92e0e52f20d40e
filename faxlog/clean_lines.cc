#include "faxlog/clean_lines.h"

#include <cstdint>
#include <cstring>

namespace trovane {
namespace {

// The last LF in [begin, end), or nullptr. Runs end seldom (at a block's
// end or a window that is not clean), and the LF sought is at most a line
// or two back, so a plain loop does; memrchr is not everywhere.
const char* LastLf(const char* begin, const char* end) {
  while (end != begin) {
    if (*--end == kCleanLf) return end;
  }
  return nullptr;
}

// Eight bytes at a time: a word none of whose bytes is at most
// kHighestSteering has no top bit set in (x - 0x1B1B..) & ~x & 0x8080..;
// a word with such a byte always has one (the bits above the lowest such
// byte may be set wrongly, so the word is then looked at byte by byte).
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kTops = 0x8080808080808080ull;

inline bool MayHoldSteering(uint64_t x) {
  return ((x - kOnes * (kHighestSteering + 1)) & ~x & kTops) != 0;
}

// The window of 64 bytes at `p` is clean; `*crs` is set when it holds a
// CR. Each byte is weighed with the one before it, as a CR LF may straddle
// two words or two windows.
bool CleanWindow(const char* p, bool* crs) {
  for (int word = 0; word < 64; word += 8) {
    uint64_t x;
    std::memcpy(&x, p + word, sizeof x);
    if (!MayHoldSteering(x)) {
      // No CR or LF in it: then the byte before it must not be a CR.
      if (p[word - 1] == kCleanCr) return false;
      continue;
    }
    for (int i = word; i < word + 8; ++i) {
      char byte = p[i];
      bool is_cr = byte == kCleanCr;
      bool is_lf = byte == kCleanLf;
      // An LF must follow a CR, and whatever follows a CR must be its LF.
      if (is_lf != (p[i - 1] == kCleanCr)) return false;
      if (static_cast<unsigned char>(byte) <=
              static_cast<unsigned char>(kHighestSteering) &&
          !is_cr && !is_lf) {
        return false;
      }
      if (is_cr) *crs = true;
    }
  }
  return true;
}

}  // namespace

CleanRun FinishCleanRun(const char* begin, const char* stop,
                        const char* line_start) {
  // A CR in the last byte of the last window has its LF beyond the run,
  // unchecked: that CR is left to the caller.
  if (stop > begin && stop[-1] == kCleanCr) --stop;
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

CleanRun SkipCleanLinesGeneric(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit) {
  const char* begin = p;
  // An LF right behind a CR that the caller has dealt with is no part of a
  // CR LF of this run.
  if (p[-1] != kCleanCr) {
    size_t since = carried + size_t(p - line_start);
    while (end - p >= 64 && RoomForCleanWindow(since, limit)) {
      bool crs = false;
      if (!CleanWindow(p, &crs)) break;
      since = crs ? 0 : since + 64;
      p += 64;
    }
  }
  return FinishCleanRun(begin, p, line_start);
}

}  // namespace trovane
