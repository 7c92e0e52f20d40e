// The machine's own services, as the real-mode program reaches them: the
// DOS and BIOS software interrupts with their registers, and bytes and
// words anywhere in the first megabyte (the PSP, the BIOS data area, video
// memory). Only the DOS build compiles this; it is 386 real-mode code.
#ifndef TROVANE_PLATFORM_DOS_DOS_CALLS_H_
#define TROVANE_PLATFORM_DOS_DOS_CALLS_H_

#include <cstddef>
#include <cstdint>

namespace trovane::dos {

// The registers of one software interrupt, before and after. DS and ES
// are always the program's own data segment: the compiled code needs
// ES = DS, so a service that answers in ES has a call of its own.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  bool carry = false;
  bool zero = false;

  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
};

// INT n with these registers. BP, DS and ES are kept for the caller: some
// BIOSes lose BP in their video services, and INT 21h 59h loses all
// three. The carry and zero flags are read after the pops, which leave the
// flags alone.
template <uint8_t kInterrupt>
inline void Interrupt(Registers& r) {
  bool carry;
  bool zero;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "int %[n]\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp"
      : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
        "=@ccc"(carry), "=@ccz"(zero)
      : [n] "i"(kInterrupt)
      : "memory");
  r.carry = carry;
  r.zero = zero;
}

// An interrupt vector (INT 21h AH=35h), as segment:offset.
struct FarAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

inline FarAddress GetVector(uint8_t vector) {
  uint16_t ax = 0x3500 | vector;
  uint16_t bx;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %%ax\n\t"
      "popw %%es"
      : "+a"(ax), "=b"(bx)
      :
      : "memory", "cc");
  return FarAddress{ax, bx};
}

// INT 21h AH=25h: DS:DX becomes the vector.
inline void SetVector(uint8_t vector, FarAddress address) {
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w1, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      :
      : "a"(uint16_t(0x2500 | vector)), "r"(address.segment),
        "d"(address.offset)
      : "memory", "cc");
}

inline void Dos(Registers& r) {
  Interrupt<0x21>(r);
}
inline void VideoBios(Registers& r) {
  Interrupt<0x10>(r);
}
inline void KeyboardBios(Registers& r) {
  Interrupt<0x16>(r);
}

// The offset of a data-segment object, as DOS wants it in DX or SI.
inline uint16_t Near(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// The program's data segment (DS = ES = SS).
inline uint16_t DataSegment() {
  uint16_t ds;
  asm volatile("movw %%ds, %0" : "=r"(ds));
  return ds;
}

// Memory at segment:offset, through FS, which the compiled code never uses.
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%2)"
               :
               : "r"(segment), "r"(value), "r"(uint32_t{offset})
               : "memory");
}

// Copies n bytes from segment:offset into the data segment.
inline void CopyFromFar(uint16_t segment, uint16_t offset, void* to, size_t n) {
  auto* out = static_cast<uint8_t*>(to);
  for (size_t i = 0; i < n; ++i) {
    out[i] = PeekByte(segment, static_cast<uint16_t>(offset + i));
  }
}

// The segment of the program segment prefix, kept by the start-up code.
uint16_t PspSegment();
// Where the stack's reserve begins in the data segment: the heap ends
// here. Set at start from the memory DOS gave the program.
char* StackLimit();

// Ends the process with this exit code (INT 21h AH=4Ch; on DOS 1.x, which
// has neither, through the PSP's INT 20h).
[[noreturn]] void Exit(uint8_t code);

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_DOS_CALLS_H_
