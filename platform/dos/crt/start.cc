// Entry of every DOS program of the project. DOS starts it with CS:IP and
// SS:SP from the MZ header and DS = ES = the PSP; the start-up code makes
// DS = ES = SS (the data segment), puts the stack's top at the end of the
// memory DOS gave (the header asks for at least what a run needs and at
// most the whole 64 KiB segment; the heap has what lies between .bss and
// the stack's reserve), keeps the PSP segment, clears .bss
// (DOS loads only what is in the file, and the extra memory it gives is
// not zeroed), runs the static constructors, calls main and ends the
// process with what main returned.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_calls.h"

extern "C" {
// Kept in the data segment; read through PspSegment().
uint16_t trovane_psp_segment;
// The stack's top in the data segment, as the memory DOS gave allows; in
// .data, as .bss is cleared after it is set.
uint32_t trovane_stack_top = 0xFFFC;
void trovane_dos_start();
}

int main(int argc, char** argv);

asm(R"(
  .section .text.start,"ax",@progbits
  .code16gcc
  .globl _start
_start:
  cli
  movw %ss, %ax
  movw %ds, %bx
  movw %ax, %ds
  # The paragraphs from the data segment to the end of the program's
  # memory block (the PSP's word at 2): the whole segment, or less.
  movw %bx, %es
  movw %es:2, %dx
  movw %ax, %es
  subw %ax, %dx
  movl $0xFFFC, %esi
  cmpw $0x1000, %dx
  jae 2f
  movzwl %dx, %esi
  shll $4, %esi
  subl $4, %esi
2:
  movl %esi, %esp
  movl %esi, trovane_stack_top
  sti
  cld
  movl $__bss_start, %edi
  movl $__bss_end, %ecx
  subl %edi, %ecx
  xorl %eax, %eax
  rep stosb
  movw %bx, trovane_psp_segment
  xorl %ebp, %ebp
  calll trovane_dos_start
1:
  hlt
  jmp 1b
)");

namespace {

// The lowest bytes of the stack's reserve hold a known pattern: a stack
// that grew into the heap has overwritten it by the end of the run.
constexpr uint16_t kGuard[4] = {0x5453, 0x4B43, 0x5247, 0x4155};

void SetStackGuard() {
  auto* guard =
      reinterpret_cast<volatile uint16_t*>(trovane::dos::StackLimit());
  for (int i = 0; i < 4; ++i) guard[i] = kGuard[i];
}

bool StackGuardHolds() {
  auto* guard =
      reinterpret_cast<volatile uint16_t*>(trovane::dos::StackLimit());
  for (int i = 0; i < 4; ++i) {
    if (guard[i] != kGuard[i]) return false;
  }
  return true;
}

// Static objects' destructors, registered by __cxa_atexit, run after main
// returns, newest first.
struct Destructor {
  void (*function)(void*);
  void* object;
};
constexpr int kMaxDestructors = 32;
Destructor destructors[kMaxDestructors];
int destructor_count = 0;

}  // namespace

extern "C" {

void* __dso_handle = nullptr;

int __cxa_atexit(void (*function)(void*), void* object, void*) {
  if (destructor_count == kMaxDestructors) return -1;
  destructors[destructor_count++] = Destructor{function, object};
  return 0;
}

extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

void trovane_dos_start() {
  for (auto* f = __init_array_start; f != __init_array_end; ++f) (*f)();
  static char* no_arguments[] = {nullptr};
  SetStackGuard();
  int code = main(0, no_arguments);
  if (!StackGuardHolds()) {
    // Whatever the run did is suspect; say so, and end with the
    // errorlevel no failure of the program has.
    static const char kOverflow[] = "\r\nStack overflow\r\n";
    trovane::dos::Registers r;
    r.ax = 0x4000;
    r.bx = 2;
    r.cx = sizeof kOverflow - 1;
    r.dx = trovane::dos::Near(kOverflow);
    trovane::dos::Dos(r);
    trovane::dos::Exit(255);
  }
  while (destructor_count > 0) {
    Destructor& d = destructors[--destructor_count];
    d.function(d.object);
  }
  trovane::dos::Exit(static_cast<uint8_t>(code));
}

}  // extern "C"

namespace trovane::dos {

uint16_t PspSegment() {
  return trovane_psp_segment;
}

// The linker script's stack reserve, an absolute symbol: its address is
// its value.
extern "C" char __stack_reserve[];

char* StackLimit() {
  return reinterpret_cast<char*>(trovane_stack_top + 4 -
                                 reinterpret_cast<uintptr_t>(__stack_reserve));
}

void Exit(uint8_t code) {
  Registers r;
  r.ax = 0x4C00 | code;
  Dos(r);
  __builtin_unreachable();
}

}  // namespace trovane::dos
