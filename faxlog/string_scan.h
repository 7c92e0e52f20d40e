// One byte value sought forwards or backwards: the two searches the
// clean-lines pass is built of. The portable ones use the C library's
// memchr (vector code on a modern processor, many bytes a cycle) and a
// plain loop back, which only ever goes a line or two. The x86's string
// instruction REPNE SCASB finds a byte in one instruction however far away
// it is, where a 16-bit processor would spend several on every byte.
#ifndef TROVANE_FAXLOG_STRING_SCAN_H_
#define TROVANE_FAXLOG_STRING_SCAN_H_

#include <cstddef>
#include <cstring>

namespace trovane {

// The first `value` in [p, end), or `end`.
inline const char* FindByte(const char* p, const char* end, char value) {
  const void* hit = std::memchr(p, value, size_t(end - p));
  return hit == nullptr ? end : static_cast<const char*>(hit);
}

// The last `value` in [begin, end), or nullptr.
inline const char* FindByteBack(const char* begin, const char* end,
                                char value) {
  while (end != begin) {
    if (*--end == value) return end;
  }
  return nullptr;
}

#if defined(__i386__) || defined(__x86_64__)
// The same two with REPNE SCASB.
inline const char* ScanFor(const char* p, const char* end, char value) {
  size_t n = size_t(end - p);
  if (n == 0) return end;
  bool found;
  // Compares AL with the bytes at (E/R)DI upwards (the direction flag is
  // clear between functions) until one is equal or the count in (E/R)CX
  // runs out; ZF then says whether the last one compared was equal. On
  // DOS, ES is the data segment, as DS and SS.
  asm("repne scasb" : "+D"(p), "+c"(n), "=@ccz"(found) : "a"(value) : "memory");
  return found ? p - 1 : end;
}

inline const char* ScanBackFor(const char* begin, const char* end, char value) {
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
}
#else
// No string instruction: the portable searches stand in, so that the
// variants built of these still build and are tested.
inline const char* ScanFor(const char* p, const char* end, char value) {
  return FindByte(p, end, value);
}
inline const char* ScanBackFor(const char* begin, const char* end, char value) {
  return FindByteBack(begin, end, value);
}
#endif

}  // namespace trovane

#endif  // TROVANE_FAXLOG_STRING_SCAN_H_
