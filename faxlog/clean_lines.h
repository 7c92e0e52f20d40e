// The fast way through the ordinary part of a fax log: runs of lines that
// end in CR LF and hold no other steering byte. Such a stretch needs no
// byte-by-byte splitting at all; only the line count, the line lengths and
// where the last line lies matter.
#ifndef TROVANE_FAXLOG_CLEAN_LINES_H_
#define TROVANE_FAXLOG_CLEAN_LINES_H_

#include <cstddef>

namespace trovane {

// What a run of clean 64-byte windows held.
struct CleanRun {
  // Where the run stopped: the first byte not looked at.
  const char* stop = nullptr;
  // Start of the line open at `stop`; equal to `stop` when the last line
  // of the run ended right before it.
  const char* line_start = nullptr;
  // Lines that ended in the run: 0, 1, or 2 for two or more. The last of
  // them, without its CR LF.
  size_t lines = 0;
  const char* last_begin = nullptr;
  const char* last_end = nullptr;
};

// Walks 64-byte windows from `p` while each is clean: no byte of 1Ah or
// below but CR and LF, and every LF right after a CR and every CR right
// before an LF. `p` lies in an open line that began at `line_start` with
// `carried` bytes before that, in state Normal; the byte before `p` must be
// readable (when it is a CR, nothing is skipped). In a clean stretch every
// CR ends a line and its LF goes with it; a CR whose LF would lie beyond the
// run is left out of it. The run also stops before a line could reach
// `limit` bytes, so every line it ends is shorter.
CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit);

// The implementations behind it, for tests: plain SSE2 and, where the
// processor has it, AVX2. Both are the generic one where neither exists.
CleanRun SkipCleanLinesSse2(const char* p, const char* end,
                            const char* line_start, size_t carried,
                            size_t limit);
CleanRun SkipCleanLinesAvx2(const char* p, const char* end,
                            const char* line_start, size_t carried,
                            size_t limit);
bool HaveAvx2();

}  // namespace trovane

#endif  // TROVANE_FAXLOG_CLEAN_LINES_H_
