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
//
// The build picks the variant behind it: one tuned for the processor where
// there is one, the portable one elsewhere. All variants give the same
// run.
CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit);

// A clean-lines pass, as the line reader takes it.
using CleanLinesPass = CleanRun (*)(const char* p, const char* end,
                                    const char* line_start, size_t carried,
                                    size_t limit);
// The pass the build's line reader runs: SkipCleanLines, or on a 386
// SkipCleanLinesStrings, whose runs are not the windows' runs.
extern const CleanLinesPass kBuildsCleanLinesPass;

// The portable variant, a 64-bit word at a time: what a machine without a
// tuned one runs, and the yardstick of the tuned ones.
CleanRun SkipCleanLinesGeneric(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit);

// With string instructions (string_scan.h), a 386's: every byte is
// searched for 1Ah, and CRs only where the run needs a line end. Its run
// ends whole lines and stops right behind the last line end, or at the
// first NUL of the last line with that line open again (`line_start` its
// start); it takes lines with LF, lone CRs and NULs in them, and leaves a
// stretch that may hold a line reaching `limit` to the caller.
CleanRun SkipCleanLinesStrings(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit);
// The same pass with the C library's memchr for the searches: what a
// processor with wide vectors runs fastest (the x86-64 build's pass).
CleanRun SkipCleanLinesSparse(const char* p, const char* end,
                              const char* line_start, size_t carried,
                              size_t limit);

// Shared by the variants, which differ only in how they tell clean windows
// from others.
//
// The run of clean windows [begin, stop), worked out from its bytes once it
// has ended: inside it every CR ends a line and every LF closes a CR LF.
CleanRun FinishCleanRun(const char* begin, const char* stop,
                        const char* line_start);

// A line can reach `limit` only across a long stretch of windows without a
// CR. `since` counts the bytes from the start of the window after the last
// one with a CR (or, at first, the open line's bytes so far); a line ending
// in the next window is shorter than since + 128, so while that stays below
// the limit no line can be long. When it does not, the run stops and leaves
// that line to the exact byte-by-byte path.
inline bool RoomForCleanWindow(size_t since, size_t limit) {
  return since + 128 < limit;
}

// The bytes every variant looks for.
inline constexpr char kCleanCr = 0x0D;
inline constexpr char kCleanLf = 0x0A;
// Every byte that steers the splitting is at most the end-of-file mark.
inline constexpr char kHighestSteering = 0x1A;

}  // namespace trovane

#endif  // TROVANE_FAXLOG_CLEAN_LINES_H_
