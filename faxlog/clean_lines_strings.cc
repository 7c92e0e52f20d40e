// The clean-lines pass with string instructions. Every byte is searched
// for 1Ah once (REPNE SCASB), as the data ends at the first; CRs are
// searched for only where the run needs a line end: its last two, the
// first one, and one in every stretch of half the line limit, which is
// enough to know that no line in between reaches the limit. Whether a CR
// ends a line is told by the bytes before it:
// - a CR right behind an LF that the line holds is data (state After-LF);
//   behind an LF that went with the line end before it, or behind any
//   other byte, it ends the line (a NUL has set the state back to Normal);
// - the LF right after a line-ending CR goes with the line.
// LF bytes elsewhere are data, and NULs are dropped from a line but change
// neither where it ends nor, below the limit, whether it is too long: so
// only the run's last line, the one handed on, must hold none.
#include <cstring>

#include "faxlog/clean_lines.h"
#include "faxlog/string_scan.h"

namespace trovane {
namespace {

// The two searches the pass is built of: REPNE SCASB, or the C library's
// memchr (vector code on a modern processor, many bytes a cycle) with a
// plain loop back, which only ever goes a line or two.
struct StringSearch {
  static const char* Forward(const char* p, const char* end, char value) {
    return ScanFor(p, end, value);
  }
  static const char* Back(const char* begin, const char* end, char value) {
    return ScanBackFor(begin, end, value);
  }
};

struct LibrarySearch {
  static const char* Forward(const char* p, const char* end, char value) {
    const void* hit = std::memchr(p, value, size_t(end - p));
    return hit == nullptr ? end : static_cast<const char*>(hit);
  }
  static const char* Back(const char* begin, const char* end, char value) {
    while (end != begin) {
      if (*--end == value) return end;
    }
    return nullptr;
  }
};

// Whether the CR at `c` ends a line, the state being Normal at `p`.
bool EndsLine(const char* c, const char* p) {
  // Back through a chain of CR LF pairs: the LF is the line's own (and the
  // CR after it data) unless the CR before it ended a line.
  while (c != p && c[-1] == kCleanLf) {
    if (c - 2 < p || c[-2] != kCleanCr) return false;
    c -= 2;
  }
  return true;
}

// The first CR in [from, end) that ends a line, or nullptr.
template <class Search>
const char* FirstLineEnd(const char* from, const char* end, const char* p) {
  while (true) {
    const char* cr = Search::Forward(from, end, kCleanCr);
    if (cr == end) return nullptr;
    if (EndsLine(cr, p)) return cr;
    from = cr + 1;
  }
}

// The last CR in [p, end) that ends a line, or nullptr.
template <class Search>
const char* LastLineEnd(const char* end, const char* p) {
  while (true) {
    const char* cr = Search::Back(p, end, kCleanCr);
    if (cr == nullptr || EndsLine(cr, p)) return cr;
    end = cr;
  }
}

// Where the line after the line end at `cr` begins.
const char* AfterLineEnd(const char* cr) {
  return cr[1] == kCleanLf ? cr + 2 : cr + 1;
}

template <class Search>
CleanRun SkipSparsely(const char* p, const char* end, const char* line_start,
                      size_t carried, size_t limit) {
  CleanRun empty;
  empty.stop = p;
  empty.line_start = line_start;
  // An LF right behind a CR that the caller has dealt with is no part of a
  // CR LF of this run.
  if (p[-1] == kCleanCr || end - p < 2) return empty;
  // The data ends at the first 1Ah; a line end needs the byte after its CR.
  const char* bound = Search::Forward(p, end, kHighestSteering);
  if (bound == end) --bound;

  const char* first = FirstLineEnd<Search>(p, bound, p);
  if (first == nullptr) return empty;
  if (carried + size_t(first - line_start) >= limit) return empty;
  const char* last = LastLineEnd<Search>(bound, p);
  // No line from `first` to `last` reaches the limit when every stretch of
  // half of it holds a line end: two of them, a stretch apart at most,
  // then close every line between.
  const size_t half = (limit - 1) / 2;
  for (const char* at = first; size_t(last - at) >= limit;) {
    const char* next = FirstLineEnd<Search>(at + half, last + 1, p);
    if (size_t(next - at) >= 2 * half) {
      // Perhaps a long line between: the run ends at the last line end
      // before that stretch.
      last = LastLineEnd<Search>(at + half, p);
      break;
    }
    at = next;
  }

  CleanRun run;
  run.stop = AfterLineEnd(last);
  run.line_start = run.stop;
  run.last_end = last;
  const char* before = LastLineEnd<Search>(last, p);
  run.last_begin = before == nullptr ? line_start : AfterLineEnd(before);
  run.lines = before == nullptr ? 1 : 2;
  const char* nul = Search::Forward(run.last_begin, run.last_end, 0x00);
  if (nul != run.last_end) {
    // The last line loses its NULs on the exact path: the run stops at the
    // first of them, with that line open again (the open line itself, its
    // start unchanged, when it was the only one). The line before it is
    // not known to be the last but one, so none is handed on.
    run.stop = nul;
    run.line_start = run.last_begin;
    run.lines = before == nullptr ? 0 : 1;
    run.last_begin = run.last_end = nullptr;
  }
  return run;
}

}  // namespace

CleanRun SkipCleanLinesStrings(const char* p, const char* end,
                               const char* line_start, size_t carried,
                               size_t limit) {
  return SkipSparsely<StringSearch>(p, end, line_start, carried, limit);
}

CleanRun SkipCleanLinesSparse(const char* p, const char* end,
                              const char* line_start, size_t carried,
                              size_t limit) {
  return SkipSparsely<LibrarySearch>(p, end, line_start, carried, limit);
}

}  // namespace trovane
