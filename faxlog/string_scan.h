// One byte value sought with the x86's string instruction REPNE SCASB,
// which finds it in one instruction however far away it is; a plain loop
// on other processors. What the string variants of the two log scans are
// built from.
#ifndef TROVANE_FAXLOG_STRING_SCAN_H_
#define TROVANE_FAXLOG_STRING_SCAN_H_

#include <cstddef>

namespace trovane {

// The first `value` in [p, end), or `end`.
inline const char* ScanFor(const char* p, const char* end, char value) {
#if defined(__i386__) || defined(__x86_64__)
  size_t n = size_t(end - p);
  if (n == 0) return end;
  bool found;
  // Compares AL with the bytes at (E/R)DI upwards (the direction flag is
  // clear between functions) until one is equal or the count in (E/R)CX
  // runs out; ZF then says whether the last one compared was equal. On
  // DOS, ES is the data segment, as DS and SS.
  asm("repne scasb" : "+D"(p), "+c"(n), "=@ccz"(found) : "a"(value) : "memory");
  return found ? p - 1 : end;
#else
  while (p != end && *p != value) ++p;
  return p;
#endif
}

// The last `value` in [begin, end), or nullptr.
inline const char* ScanBackFor(const char* begin, const char* end, char value) {
#if defined(__i386__) || defined(__x86_64__)
  size_t n = size_t(end - begin);
  if (n == 0) return nullptr;
  const char* at = end - 1;
  bool found;
  // The same downwards (direction flag set, and cleared again at once).
  asm("std\n\trepne scasb\n\tcld"
      : "+D"(at), "+c"(n), "=@ccz"(found)
      : "a"(value)
      : "memory");
  return found ? at + 1 : nullptr;
#else
  while (end != begin) {
    if (*--end == value) return end;
  }
  return nullptr;
#endif
}

}  // namespace trovane

#endif  // TROVANE_FAXLOG_STRING_SCAN_H_
