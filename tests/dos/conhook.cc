// CONHOOK FILE PROGRAM [ARGUMENTS]: runs PROGRAM with ARGUMENTS as its
// command tail while a hook on INT 21h keeps every byte written through
// DOS's direct console output (function 06h, DL not FFh), then writes those
// bytes to FILE and ends with the program's exit code. What a program that
// hooks DOS's console output (a remote console, a logger) would get. Exit
// code 250 when the program cannot be run, 251 when FILE cannot be
// written.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

using trovane::dos::Dos;
using trovane::dos::FarAddress;
using trovane::dos::Near;
using trovane::dos::PeekByte;
using trovane::dos::Registers;

extern "C" {
// In the data segment: what the hook kept. Globals of these names for the
// hook's assembly, which the link-time optimiser does not read.
constexpr uint16_t kKept = 4096;
[[gnu::used]] volatile uint8_t conhook_kept[kKept];
[[gnu::used]] volatile uint16_t conhook_count;
void conhook_int21();
// In the code segment, where the hook finds them through CS.
extern uint16_t conhook_data_segment;
extern uint16_t conhook_old[2];  // offset, segment
extern uint16_t conhook_saved_sp;
extern uint16_t conhook_saved_ss;
}

// Entered as INT 21h by whatever program runs: function 06h with DL not
// FFh (which asks for input) has its byte kept; every call then goes on to
// DOS as it came, flags and registers untouched.
asm(R"(
  .text
  .code16
  .globl conhook_int21
  .globl conhook_data_segment
  .globl conhook_old
  .globl conhook_saved_sp
  .globl conhook_saved_ss
conhook_data_segment:
  .word 0
conhook_old:
  .word 0, 0
conhook_saved_sp:
  .word 0
conhook_saved_ss:
  .word 0
conhook_int21:
  pushfw
  cmpb $0x06, %ah
  jne 1f
  cmpb $0xFF, %dl
  je 1f
  pushw %ds
  pushw %bx
  movw %cs:conhook_data_segment, %bx
  movw %bx, %ds
  movw conhook_count, %bx
  cmpw $4096, %bx
  jae 2f
  movb %dl, conhook_kept(%bx)
  incw %bx
  movw %bx, conhook_count
2:
  popw %bx
  popw %ds
1:
  popfw
  ljmpw *%cs:conhook_old
  .code16gcc
)");

namespace {

char program[128];
char file[128];

trovane::dos::tool::ChildStart child;

// INT 21h AX=4B00h with SS:SP kept in the code segment, as DOS before 3.0
// did not give them back.
bool Exec() {
  uint16_t ax = 0x4B00;
  uint16_t dx = Near(program);
  uint16_t bx = Near(&child.block);
  bool carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw %%sp, %%cs:conhook_saved_sp\n\t"
      "movw %%ss, %%cs:conhook_saved_ss\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs:conhook_saved_ss, %%ss\n\t"
      "movw %%cs:conhook_saved_sp, %%sp\n\t"
      "sti\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp"
      : "+a"(ax), "+d"(dx), "+b"(bx), "=@ccc"(carry)
      :
      : "ecx", "esi", "edi", "memory");
  return !carry;
}

}  // namespace

int main(int, char**) {
  const uint16_t psp = trovane::dos::PspSegment();
  const int length = PeekByte(psp, 0x80);
  int at = trovane::dos::tool::NextWordOfTail(psp, length, 0, file);
  at = trovane::dos::tool::NextWordOfTail(psp, length, at, program);
  if (file[0] == 0 || program[0] == 0) return 250;
  child.TakeTail(psp, length, at);

  const uint16_t data = trovane::dos::DataSegment();

  FarAddress old = trovane::dos::GetVector(0x21);
  asm volatile(
      "movw %0, %%cs:conhook_data_segment\n\t"
      "movw %1, %%cs:conhook_old\n\t"
      "movw %2, %%cs:conhook_old+2"
      :
      : "r"(data), "r"(old.offset), "r"(old.segment)
      : "memory");
  uint16_t code;
  asm volatile("movw %%cs, %0" : "=r"(code));
  conhook_count = 0;
  trovane::dos::SetVector(
      0x21, FarAddress{code, static_cast<uint16_t>(
                                 reinterpret_cast<uintptr_t>(&conhook_int21))});
  const bool ran = Exec();
  trovane::dos::SetVector(0x21, old);
  if (!ran) return 250;
  Registers status;
  status.ax = 0x4D00;
  Dos(status);

  Registers create;
  create.ax = 0x3C00;
  create.dx = Near(file);
  Dos(create);
  if (create.carry) return 251;
  Registers write;
  write.ax = 0x4000;
  write.bx = create.ax;
  write.cx = conhook_count;
  write.dx = Near(const_cast<uint8_t*>(conhook_kept));
  Dos(write);
  Registers close;
  close.ax = 0x3E00;
  close.bx = create.ax;
  Dos(close);
  if (write.carry || write.ax != conhook_count) return 251;
  return status.al();
}
