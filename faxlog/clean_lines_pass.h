// The clean-lines pass (clean_lines.h), written once over its two
// searches. clean_lines_variants.cc builds both for the tests, and the
// file that makes the build's choice builds its own, so that the choice is
// the pass itself and not a call on to it (on the 16-bit build, a call
// passing five arguments is some fifty bytes).
#ifndef TROVANE_FAXLOG_CLEAN_LINES_PASS_H_
#define TROVANE_FAXLOG_CLEAN_LINES_PASS_H_

#include "faxlog/clean_lines.h"
#include "faxlog/string_scan.h"

namespace trovane::clean_lines {
// Local to each unit that builds the pass: on a 386 GCC passes arguments
// in registers only to functions no other unit can call (the DOS program
// is 48 bytes smaller so than with the pass's parts shared).
namespace {

struct PortableSearch {
  static const char* Forward(const char* p, const char* end, char value) {
    return FindByte(p, end, value);
  }
  static const char* Back(const char* begin, const char* end, char value) {
    return FindByteBack(begin, end, value);
  }
};

struct StringSearch {
  static const char* Forward(const char* p, const char* end, char value) {
    return ScanFor(p, end, value);
  }
  static const char* Back(const char* begin, const char* end, char value) {
    return ScanBackFor(begin, end, value);
  }
};

// Whether the CR at `c` ends a line, the state being Normal at `p`.
inline bool EndsLine(const char* c, const char* p) {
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
inline const char* AfterLineEnd(const char* cr) {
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
  const char* bound = Search::Forward(p, end, kCleanEndOfFile);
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
}  // namespace trovane::clean_lines

#endif  // TROVANE_FAXLOG_CLEAN_LINES_PASS_H_
