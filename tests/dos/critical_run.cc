// CRITRUN FILE FUNCTION NTH CODE AH ATTRIBUTE PROGRAM [ARGUMENTS]: runs
// PROGRAM with ARGUMENTS as its command tail while a hook on INT 21h
// raises INT 24h as DOS does at the NTH call of FUNCTION (all numbers
// hexadecimal): on the program's own stack, with DOS's frame (the
// program's registers, then the INT 24h call's return, below its INT 21h
// call's return), AH as given (bit 7 a character device, bit 3 "fail"
// allowed), the critical-error code CODE in DI and in BP:SI a device
// header with ATTRIBUTE. After code 00h it raises it once more, code 00h,
// during the program's next buffer flush (function 0Dh).
//
// A handler that answers (returns to the hook) gets what DOS makes of the
// answer: "abort", and "fail" where DOS has none (before 3.1) or the call
// does not allow it, end the program at once through 4Ch with errorlevel
// 0; any other answer fails the call with 53h. A flush's answer is
// followed by the flush itself. The hook keeps what a test needs to see, and
// FILE gets one line, hexadecimal:
//   errorlevel EL end T returns N answer AL flush F flushal AL first FN
//   prompts P ended E break B vector V aborted A
// (the program's exit code and how it ended (4Dh), how often the handler
// came back from a raise outside the flush and its last answer there, how
// often it answered a flush's raise and how, the first function the
// program called after a raise it did not come back from, how many key
// waits (0C07h) it made, whether it ended through 4Ch, and there BREAK's
// state and whether INT 24h held the vector it had before the program
// ran), whether the hook ended it for the handler's answer, then every byte the
// program wrote through function 06h. Each key wait (0C07h) is given an Enter
// in the type-ahead and goes to DOS as 07h, which keeps it. The parent turns
// BREAK on before the run and puts its own state back after it. Exit code
// 250 when the program cannot be run, 251 when FILE cannot be written.
#include <cstdint>
#include <string>

#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

using trovane::dos::Dos;
using trovane::dos::FarAddress;
using trovane::dos::Near;
using trovane::dos::PeekByte;
using trovane::dos::Registers;

extern "C" {
// In the data segment: what went through function 06h. Globals of these
// names for the hook's assembly, which the link-time optimiser does not
// read.
constexpr uint16_t kKept = 4096;
[[gnu::used]] volatile uint8_t critrun_kept[kKept];
[[gnu::used]] volatile uint16_t critrun_count;
void critrun_int21();
}

// The hook keeps its state in the code segment, found through CS: it must
// push nothing of its own while it builds DOS's frame.
asm(R"(
  .text
  .code16
  .globl critrun_int21
cr_data: .word 0
cr_old: .word 0, 0
cr_saved_sp: .word 0
cr_saved_ss: .word 0
cr_function: .byte 0
cr_ah: .byte 0
cr_countdown: .word 0
cr_code: .word 0
cr_di: .word 0
cr_pending: .byte 0
cr_in_flush: .byte 0
cr_flush_armed: .byte 0
cr_returns: .byte 0
cr_answer: .byte 0
cr_flushes: .byte 0
cr_flush_al: .byte 0
cr_first: .byte 0
cr_prompts: .byte 0
cr_ended: .byte 0
cr_break: .byte 0
cr_v24: .word 0, 0
cr_fail_exists: .byte 0
cr_aborted: .byte 0
# A device header as DOS passes one in BP:SI: the attribute word at 4.
cr_header: .word 0xFFFF, 0xFFFF, 0, 0, 0
  .ascii "DEVICE  "
critrun_int21:
  # The first call after a raise that the handler did not come back from.
  cmpb $0, %cs:cr_pending
  je 1f
  movb $0, %cs:cr_pending
  movb %ah, %cs:cr_first
1:
  cmpb $0x06, %ah
  jne 2f
  cmpb $0xFF, %dl
  je 9f
  pushw %ds
  pushw %bx
  movw %cs:cr_data, %bx
  movw %bx, %ds
  movw critrun_count, %bx
  cmpw $4096, %bx
  jae 8f
  movb %dl, critrun_kept(%bx)
  incw %bx
  movw %bx, critrun_count
8:
  popw %bx
  popw %ds
  jmp 9f
2:
  cmpw $0x0C07, %ax
  jne 3f
  # The key wait gets its key. 0Ch would empty the type-ahead first:
  # DOS is asked for the wait alone (07h).
  incb %cs:cr_prompts
  pushw %cx
  movb $0x05, %ah
  movw $0x1C0D, %cx
  int $0x16
  popw %cx
  movw $0x0700, %ax
  jmp 9f
3:
  cmpb $0x4C, %ah
  jne 4f
  movb $1, %cs:cr_ended
  pushw %ax
  pushw %dx
  pushw %es
  movw $0x3300, %ax
  pushfw
  lcallw *%cs:cr_old
  movb %dl, %cs:cr_break
  xorw %ax, %ax
  movw %ax, %es
  movw %es:0x90, %ax
  movw %ax, %cs:cr_v24
  movw %es:0x92, %ax
  movw %ax, %cs:cr_v24+2
  popw %es
  popw %dx
  popw %ax
  jmp 9f
4:
  cmpb $0x0D, %ah
  jne 5f
  cmpb $0, %cs:cr_flush_armed
  je 5f
  movb $0, %cs:cr_flush_armed
  movb $1, %cs:cr_in_flush
  movw $0, %cs:cr_di
  jmp 7f
5:
  cmpb %cs:cr_function, %ah
  jne 9f
  decw %cs:cr_countdown
  jnz 9f
  pushw %cs:cr_code
  popw %cs:cr_di
  cmpb $0, %cs:cr_code
  jne 7f
  movb $1, %cs:cr_flush_armed
7:
  # The raise: DOS's frame on the caller's stack, then INT 24h.
  movb $1, %cs:cr_pending
  pushw %es
  pushw %ds
  pushw %bp
  pushw %di
  pushw %si
  pushw %dx
  pushw %cx
  pushw %bx
  pushw %ax
  movb %cs:cr_ah, %ah
  movb $2, %al
  movw %cs:cr_di, %di
  movw %cs, %bp
  movw $cr_header, %si
  int $0x24
  # The handler came back.
  movb $0, %cs:cr_pending
  cmpb $0, %cs:cr_in_flush
  je 6f
  movb $0, %cs:cr_in_flush
  incb %cs:cr_flushes
  movb %al, %cs:cr_flush_al
  popw %ax
  popw %bx
  popw %cx
  popw %dx
  popw %si
  popw %di
  popw %bp
  popw %ds
  popw %es
  jmp 9f
6:
  incb %cs:cr_returns
  movb %al, %cs:cr_answer
  # What DOS makes of the answer: "abort" (2), and "fail" (3) where DOS
  # has none (before 3.1) or the call does not allow it, end the program
  # at once, errorlevel 0; anything else fails the call.
  cmpb $2, %al
  je 5f
  cmpb $3, %al
  jne 4f
  cmpb $0, %cs:cr_fail_exists
  je 5f
  testb $0x08, %cs:cr_ah
  jnz 4f
5:
  movb $1, %cs:cr_aborted
  movw $0x4C00, %ax
  jmp 9f
4:
  popw %ax
  popw %bx
  popw %cx
  popw %dx
  popw %si
  popw %di
  popw %bp
  popw %ds
  popw %es
  movw $0x53, %ax
  pushw %bp
  movw %sp, %bp
  orb $1, 6(%bp)
  popw %bp
  iretw
9:
  ljmpw *%cs:cr_old
  .code16gcc
)");

namespace {

#define CR_SET_WORD(symbol, value) \
  asm volatile("movw %w0, %%cs:" symbol : : "r"(uint16_t(value)) : "memory")
#define CR_SET_BYTE(symbol, value) \
  asm volatile("movb %b0, %%cs:" symbol : : "q"(uint8_t(value)) : "memory")

uint8_t CrByte(uint16_t code, const void* symbol) {
  return PeekByte(code,
                  static_cast<uint16_t>(reinterpret_cast<uintptr_t>(symbol)));
}

extern "C" {
extern uint8_t cr_returns, cr_answer, cr_flushes, cr_flush_al, cr_first,
    cr_prompts, cr_ended, cr_break, cr_aborted;
extern uint16_t cr_v24[2];
}

char program[128];
char file[128];
char word[128];

trovane::dos::tool::ChildStart child;

int Hex(const char* text) {
  int value = 0;
  if (*text == 0) return -1;
  for (; *text; ++text) {
    char c = *text;
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::string HexText(unsigned value, int digits) {
  std::string text(digits, '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[i] = "0123456789ABCDEF"[value & 0xF];
  }
  return text;
}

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
      "movw %%sp, %%cs:cr_saved_sp\n\t"
      "movw %%ss, %%cs:cr_saved_ss\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs:cr_saved_ss, %%ss\n\t"
      "movw %%cs:cr_saved_sp, %%sp\n\t"
      "sti\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp"
      : "+a"(ax), "+d"(dx), "+b"(bx), "=@ccc"(carry)
      :
      : "ecx", "esi", "edi", "memory");
  return !carry;
}

bool BreakOn() {
  Registers r;
  r.ax = 0x3300;
  Dos(r);
  return (r.dx & 0xFF) != 0;
}

void SetBreak(bool on) {
  Registers r;
  r.ax = 0x3301;
  r.dx = on ? 1 : 0;
  Dos(r);
}

}  // namespace

int main(int, char**) {
  const uint16_t psp = trovane::dos::PspSegment();
  const int length = PeekByte(psp, 0x80);
  int at = trovane::dos::tool::NextWordOfTail(psp, length, 0, file);
  int numbers[5];
  for (int& number : numbers) {
    at = trovane::dos::tool::NextWordOfTail(psp, length, at, word);
    number = Hex(word);
    if (number < 0) return 250;
  }
  at = trovane::dos::tool::NextWordOfTail(psp, length, at, program);
  if (file[0] == 0 || program[0] == 0) return 250;
  child.TakeTail(psp, length, at);

  const uint16_t data = trovane::dos::DataSegment();

  FarAddress old = trovane::dos::GetVector(0x21);
  const FarAddress before24 = trovane::dos::GetVector(0x24);
  CR_SET_WORD("cr_data", data);
  CR_SET_WORD("cr_old", old.offset);
  CR_SET_WORD("cr_old+2", old.segment);
  CR_SET_BYTE("cr_function", numbers[0]);
  CR_SET_WORD("cr_countdown", numbers[1]);
  CR_SET_WORD("cr_code", numbers[2]);
  CR_SET_BYTE("cr_ah", numbers[3]);
  CR_SET_WORD("cr_header+4", numbers[4]);
  Registers version;
  version.ax = 0x3000;
  Dos(version);
  CR_SET_BYTE("cr_fail_exists",
              (version.al() << 8 | version.ah()) >= 0x030A ? 1 : 0);
  uint16_t code;
  asm volatile("movw %%cs, %0" : "=r"(code));
  critrun_count = 0;

  const bool break_before = BreakOn();
  SetBreak(true);
  trovane::dos::SetVector(
      0x21, FarAddress{code, static_cast<uint16_t>(
                                 reinterpret_cast<uintptr_t>(&critrun_int21))});
  const bool ran = Exec();
  trovane::dos::SetVector(0x21, old);
  SetBreak(break_before);
  if (!ran) return 250;
  Registers status;
  status.ax = 0x4D00;
  Dos(status);

  const uint16_t v24_offset = trovane::dos::PeekWord(
      code, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&cr_v24[0])));
  const uint16_t v24_segment = trovane::dos::PeekWord(
      code, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&cr_v24[1])));
  const bool vector_back =
      v24_offset == before24.offset && v24_segment == before24.segment;
  std::string line = "errorlevel " + HexText(status.al(), 2) + " end " +
                     HexText(status.ah(), 2) + " returns " +
                     HexText(CrByte(code, &cr_returns), 2) + " answer " +
                     HexText(CrByte(code, &cr_answer), 2) + " flush " +
                     HexText(CrByte(code, &cr_flushes), 2) + " flushal " +
                     HexText(CrByte(code, &cr_flush_al), 2) + " first " +
                     HexText(CrByte(code, &cr_first), 2) + " prompts " +
                     HexText(CrByte(code, &cr_prompts), 2) + " ended " +
                     HexText(CrByte(code, &cr_ended), 2) + " break " +
                     HexText(CrByte(code, &cr_break), 2) + " vector " +
                     (vector_back ? "01" : "00") + " aborted " +
                     HexText(CrByte(code, &cr_aborted), 2) + "\r\n";

  Registers create;
  create.ax = 0x3C00;
  create.dx = Near(file);
  Dos(create);
  if (create.carry) return 251;
  Registers write;
  write.ax = 0x4000;
  write.bx = create.ax;
  write.cx = static_cast<uint16_t>(line.size());
  write.dx = Near(line.data());
  Dos(write);
  bool written = !write.carry && write.ax == line.size();
  write.ax = 0x4000;
  write.bx = create.ax;
  write.cx = critrun_count;
  write.dx = Near(const_cast<uint8_t*>(critrun_kept));
  Dos(write);
  written = written && !write.carry && write.ax == critrun_count;
  Registers close;
  close.ax = 0x3E00;
  close.bx = create.ax;
  Dos(close);
  return written ? status.al() : 251;
}
