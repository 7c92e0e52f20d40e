// The little of a C and C++ runtime that the program needs on DOS, where
// there is none: the memory functions the compiler calls, a heap in the
// data segment for operator new, the failure paths libstdc++'s headers
// call, and the 64-bit division helpers. Debian's 32-bit libgcc is
// protected-mode code and cannot be linked into a real-mode program.
//
// This file is compiled with -fno-tree-loop-distribute-patterns, so that
// the loops below are not turned back into calls of themselves.
#include <cstddef>
#include <cstdint>
#include <new>

#include "base/failure.h"
#include "base/messages.h"
#include "platform/dos/dos_calls.h"

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
  void* result = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
  return result;
}

void* memmove(void* to, const void* from, size_t n) {
  if (to <= from || static_cast<const char*>(from) + n <= to) {
    return memcpy(to, from, n);
  }
  // Overlapping with the target above the source: copy from the end.
  void* result = to;
  char* last_to = static_cast<char*>(to) + n - 1;
  const char* last_from = static_cast<const char*>(from) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld"
               : "+D"(last_to), "+S"(last_from), "+c"(n)
               :
               : "memory");
  return result;
}

void* memset(void* to, int value, size_t n) {
  void* result = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(n) : "a"(value) : "memory");
  return result;
}

int memcmp(const void* a, const void* b, size_t n) {
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* s, int c, size_t n) {
  auto* p = static_cast<const unsigned char*>(s);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == static_cast<unsigned char>(c)) {
      return const_cast<unsigned char*>(p + i);
    }
  }
  return nullptr;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // extern "C"

// ---- The heap ----
//
// Between the end of .bss and the stack's reserve. Each block starts with
// a word holding its length in bytes (header included, always even) with
// bit 0 set while it is in use; the blocks follow each other up to the end
// of the heap. Allocation takes the first free block that fits, joining it
// with the free blocks after it first, and splits off what it does not
// need.

extern "C" char __heap_start[];

namespace {

constexpr uint16_t kInUse = 1;

uint16_t* heap_begin = nullptr;
uint16_t* heap_end = nullptr;

uint16_t* NextBlock(uint16_t* block) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(block) +
                                     (*block & ~kInUse));
}

void SetUpHeap() {
  auto begin = reinterpret_cast<uintptr_t>(__heap_start);
  // Up to where the stack's reserve begins, below the top that the memory
  // DOS gave allows (crt/start.cc).
  auto end = reinterpret_cast<uintptr_t>(trovane::dos::StackLimit());
  begin = (begin + 1) & ~uintptr_t{1};
  end &= ~uintptr_t{1};
  heap_begin = reinterpret_cast<uint16_t*>(begin);
  heap_end = reinterpret_cast<uint16_t*>(end);
  // One free block, in pieces of at most 0xFFFE bytes (it never gets near).
  *heap_begin = static_cast<uint16_t>(end - begin);
}

void* Allocate(size_t n) {
  if (heap_begin == nullptr) SetUpHeap();
  if (n > 0xFFF0) return nullptr;
  uint16_t need = static_cast<uint16_t>((n + 2 + 1) & ~size_t{1});
  if (need < 4) need = 4;
  for (uint16_t* block = heap_begin; block < heap_end;
       block = NextBlock(block)) {
    if (*block & kInUse) continue;
    // Join the free blocks that follow.
    for (uint16_t* next = NextBlock(block);
         next < heap_end && !(*next & kInUse); next = NextBlock(block)) {
      *block = static_cast<uint16_t>(*block + *next);
    }
    if (*block < need) continue;
    if (*block - need >= 4) {
      uint16_t* rest =
          reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(block) + need);
      *rest = static_cast<uint16_t>(*block - need);
      *block = need;
    }
    *block |= kInUse;
    return block + 1;
  }
  return nullptr;
}

void Release(void* p) {
  if (p == nullptr) return;
  uint16_t* block = static_cast<uint16_t*>(p) - 1;
  *block &= ~kInUse;
}

[[noreturn]] void OutOfMemory() {
  trovane::Raise(trovane::kOutOfMemory, trovane::kSiteOutOfMemory);
}

}  // namespace

void* operator new(size_t n) {
  void* p = Allocate(n);
  if (p == nullptr) OutOfMemory();
  return p;
}
void* operator new[](size_t n) {
  return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  return Allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  return Allocate(n);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, size_t) noexcept {
  Release(p);
}

// ---- What libstdc++'s headers call when something cannot be done ----
//
// Without exceptions each ends the run through the program's own failure
// path: memory and string space with their own numbers, anything else as
// an illegal function call.

namespace std {

void __throw_bad_alloc() {
  OutOfMemory();
}
void __throw_bad_array_new_length() {
  OutOfMemory();
}
void __throw_length_error(const char*) {
  trovane::Raise(trovane::kOutOfStringSpace, trovane::kSiteOutOfMemory);
}
void __throw_logic_error(const char*) {
  trovane::Raise(trovane::kIllegalFunctionCall, trovane::kSiteOutOfMemory);
}
void __throw_out_of_range(const char*) {
  trovane::Raise(trovane::kIllegalFunctionCall, trovane::kSiteOutOfMemory);
}
void __throw_out_of_range_fmt(const char*, ...) {
  trovane::Raise(trovane::kIllegalFunctionCall, trovane::kSiteOutOfMemory);
}
void __throw_invalid_argument(const char*) {
  trovane::Raise(trovane::kIllegalFunctionCall, trovane::kSiteOutOfMemory);
}

}  // namespace std

extern "C" {

void __cxa_pure_virtual() {
  trovane::Raise(trovane::kIllegalFunctionCall, trovane::kSiteOutOfMemory);
}

void abort() {
  trovane::Raise(trovane::kIllegalFunctionCall, trovane::kSiteOutOfMemory);
}

// ---- 64-bit division ----

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) {
  uint64_t q = 0;
  uint64_t r = 0;
  if (d == 0) {
    // Real hardware would raise INT 0; nothing here divides by zero.
    if (remainder) *remainder = n;
    return ~uint64_t{0};
  }
  for (int bit = 63; bit >= 0; --bit) {
    r = (r << 1) | ((n >> bit) & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t{1} << bit;
    }
  }
  if (remainder) *remainder = r;
  return q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) {
  return __udivmoddi4(n, d, nullptr);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}

int64_t __divdi3(int64_t n, int64_t d) {
  bool negative = (n < 0) != (d < 0);
  uint64_t q = __udivdi3(n < 0 ? -uint64_t(n) : uint64_t(n),
                         d < 0 ? -uint64_t(d) : uint64_t(d));
  return negative ? -int64_t(q) : int64_t(q);
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* remainder) {
  int64_t q = __divdi3(n, d);
  if (remainder) *remainder = n - q * d;
  return q;
}

int64_t __moddi3(int64_t n, int64_t d) {
  uint64_t r = __umoddi3(n < 0 ? -uint64_t(n) : uint64_t(n),
                         d < 0 ? -uint64_t(d) : uint64_t(d));
  return n < 0 ? -int64_t(r) : int64_t(r);
}

}  // extern "C"
