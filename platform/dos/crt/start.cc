// Entry of every DOS program of the project. DOS starts it with CS:IP and
// SS:SP from the MZ header and DS = ES = the PSP; the start-up code first
// checks, in 8086 code, that the processor is a 386 or later, then makes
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

// The processor check's reading of FLAGS. A test build stands in for the
// processors DOSBox cannot be: an 8086 or 8088 (and 80186), where FLAGS
// bits 12-15 always read as set, or a 286 in real mode, where they always
// read as clear.
#if defined(TROVANE_DOS_STAND_IN_8086)
#define TROVANE_READ_FLAGS "pushfw\n popw %ax\n orw $0xF000, %ax\n"
#elif defined(TROVANE_DOS_STAND_IN_286)
#define TROVANE_READ_FLAGS "pushfw\n popw %ax\n andw $0x0FFF, %ax\n"
#else
#define TROVANE_READ_FLAGS "pushfw\n popw %ax\n"
#endif

// The processor check, in 8086 instructions only, as everything after it
// is 386 code (g++ -m16 writes 32-bit registers and operands): FLAGS bits
// 12-15 cannot be cleared on an 8086, 8088 or 80186, and cannot be set in
// real mode on a 286; on a 386 both can. Anything older than a 386 gets CR
// LF and the refusal through function 09h (DOS 1.x has it too; DS is made
// CS for it, where the text is) and ends: through 4Ch with errorlevel 3,
// as for too old a DOS, and on DOS 1.x, which has no 4Ch, through the
// PSP's INT 20h (ES still holds the PSP). FLAGS is put back as found
// either way.
asm(R"(
  .section .text.start,"ax",@progbits
  .code16
  .globl _start
_start:
  pushfw
  popw %cx
  movw %cx, %ax
  andw $0x0FFF, %ax
  pushw %ax
  popfw
)" TROVANE_READ_FLAGS R"(
  andw $0xF000, %ax
  cmpw $0xF000, %ax
  je 3f
  movw %cx, %ax
  orw $0xF000, %ax
  pushw %ax
  popfw
)" TROVANE_READ_FLAGS R"(
  testw $0xF000, %ax
  jz 3f
  pushw %cx
  popfw
  jmp 4f
3:
  pushw %cx
  popfw
  pushw %cs
  popw %ds
  movw $5f, %dx
  movb $0x09, %ah
  int $0x21
  movb $0x30, %ah
  int $0x21
  cmpb $2, %al
  jb 6f
  movw $0x4C03, %ax
  int $0x21
6:
  pushw %es
  xorw %ax, %ax
  pushw %ax
  lretw
5:
  .ascii "\r\nRequires a 386 or later$"
4:
  .code16gcc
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
// TROVANE.EXE registers one (ReadFaxLog's static line store)
// and the test tools at most one; every slot is .bss inside the 48 KiB
// the program asks DOS for at least.
constexpr int kMaxDestructors = 8;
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
  // Still here: DOS 1.x, which has no 4Ch (nor an errorlevel). The PSP
  // begins with INT 20h, which ends a program whose CS is its PSP.
  asm volatile("pushw %0\n\tpushw $0\n\tlretw" : : "r"(PspSegment()));
  __builtin_unreachable();
}

}  // namespace trovane::dos
