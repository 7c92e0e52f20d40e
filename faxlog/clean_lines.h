// The fast way through the ordinary part of a fax log: runs of whole lines.
// Such a stretch needs no byte-by-byte splitting at all; only the line
// count, the line lengths and where the last line lies matter.
#ifndef TROVANE_FAXLOG_CLEAN_LINES_H_
#define TROVANE_FAXLOG_CLEAN_LINES_H_

#include <cstddef>

namespace trovane {

// What a run of whole lines held.
struct CleanRun {
  // Where the run stopped: the first byte not looked at.
  const char* stop = nullptr;
  // Start of the line open at `stop`; equal to `stop` when the last line
  // of the run ended right before it.
  const char* line_start = nullptr;
  // Lines that ended in the run: 0, 1, or 2 for two or more. The last of
  // them, without its line end; none when the run stopped at a NUL of its
  // last line, and then `lines` counts the lines before that one (1 for
  // one or more).
  size_t lines = 0;
  const char* last_begin = nullptr;
  const char* last_end = nullptr;
};

// Takes whole lines from `p`, which lies in an open line that began at
// `line_start` with `carried` bytes before that, in state Normal; the byte
// before `p` must be readable (when it is a CR, nothing is taken). Every
// byte is searched for 1Ah once, as the data ends at the first; CRs are
// searched for only where the run needs a line end: its last two, the
// first one, and one in every stretch of half of `limit`, which is enough
// to know that no line in between reaches it. Whether a CR ends a line is
// told by the bytes before it:
// - a CR right behind an LF that the line holds is data (state After-LF);
//   behind an LF that went with the line end before it, or behind any
//   other byte, it ends the line;
// - the LF right after a line-ending CR goes with the line.
// LF bytes elsewhere are data, and NULs are dropped from a line but change
// neither where it ends nor, below the limit, whether it is too long: so
// only the run's last line, the one handed on, must hold none.
//
// The run ends whole lines and stops right behind the last line end, or at
// the first NUL of the last line with that line open again (`line_start`
// its start); a CR whose next byte lies beyond `end` is left to the
// caller, and so is a stretch that may hold a line reaching `limit`.
//
// The build's variant, chosen by the file CMake builds: the portable one,
// or on a 386 the one with string instructions. All give the same run.
CleanRun SkipCleanLines(const char* p, const char* end, const char* line_start,
                        size_t carried, size_t limit);

// The portable variant, on the C library's memchr; the x86-64 build's too,
// where memchr is vector code.
CleanRun SkipCleanLinesPortable(const char* p, const char* end,
                                const char* line_start, size_t carried,
                                size_t limit);
// With REPNE SCASB (string_scan.h), a 386's.
CleanRun SkipCleanLinesStrings(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit);

// The bytes the pass looks for.
inline constexpr char kCleanCr = 0x0D;
inline constexpr char kCleanLf = 0x0A;
inline constexpr char kCleanEndOfFile = 0x1A;

}  // namespace trovane

#endif  // TROVANE_FAXLOG_CLEAN_LINES_H_
