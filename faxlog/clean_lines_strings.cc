// The clean-lines pass with string instructions, from line end to line
// end rather than in 64-byte windows. Only the CR is searched for in every
// byte (REPNE SCASB), and the 1Ah in the bytes up to it; the other rules
// are kept by looking around the CR:
// - a CR right behind an LF of the line is data (state After-LF) and the
//   line goes on; any other CR ends it (a NUL between the LF and the CR has
//   set the state back to Normal, as has any other byte);
// - the LF right after a line-ending CR goes with the line;
// - LF bytes elsewhere are data, and NULs are dropped from a line but
//   change neither where it ends nor, below the limit, whether it is too
//   long: so only the run's last line, the one handed on, must hold none.
#include "faxlog/clean_lines.h"
#include "faxlog/string_scan.h"

namespace trovane {

CleanRun SkipCleanLinesStrings(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit) {
  CleanRun empty;
  empty.stop = p;
  empty.line_start = line_start;
  // An LF right behind a CR that the caller has dealt with is no part of a
  // CR LF of this run.
  if (p[-1] == kCleanCr) return empty;

  const char* begin = line_start;   // where the line being read began
  size_t carried_before = carried;  // its bytes from earlier blocks
  const char* from = p;             // from here on the state is Normal
  const char* stop = p;             // right behind the last line end taken
  int lines = 0;                    // lines ended, counted up to 3
  const char* last_begin = nullptr;
  const char* last_end = nullptr;
  while (true) {
    const char* cr = ScanFor(from, end, kCleanCr);
    // The byte after the CR decides the line end; the data ends at 1Ah.
    if (end - cr < 2 || ScanFor(from, cr, kHighestSteering) != cr) break;
    if (cr > from && cr[-1] == kCleanLf) {
      from = cr + 1;  // LF CR: the CR is data
      continue;
    }
    if (carried_before + size_t(cr - begin) >= limit) break;
    last_begin = begin;
    last_end = cr;
    if (lines < 3) ++lines;
    stop = cr[1] == kCleanLf ? cr + 2 : cr + 1;
    begin = from = stop;
    carried_before = 0;
  }
  if (lines == 0) return empty;

  CleanRun run;
  run.stop = stop;
  run.line_start = stop;
  run.lines = lines > 2 ? 2 : size_t(lines);
  run.last_begin = last_begin;
  run.last_end = last_end;
  const char* nul = ScanFor(last_begin, last_end, 0x00);
  if (nul != last_end) {
    // The last line loses its NULs on the exact path: the run stops at the
    // first of them, with that line open again (the open line itself, its
    // start unchanged, when it was the only one).
    run.stop = nul;
    run.line_start = last_begin;
    run.lines = size_t(lines - 1 > 2 ? 2 : lines - 1);
    run.last_begin = run.last_end = nullptr;
  }
  return run;
}

}  // namespace trovane
