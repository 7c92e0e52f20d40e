#include "platform/dos/critical_error.h"

#include "platform/dos/dos_calls.h"

extern "C" {
// Written by the handler, read by the backend; all in the data segment.
// The handler below is assembly, which the compiler does not read: `used`
// keeps each of these a global of its own name, which the link-time
// optimiser of the DOS build would otherwise be free to make local to its
// part of the program and rename, away from the handler's references, and
// volatile keeps every read of what only the handler writes.
[[gnu::used]] volatile uint8_t trovane_critical_seen;
[[gnu::used]] volatile uint8_t trovane_critical_code;
[[gnu::used]] volatile uint8_t trovane_critical_character;
[[gnu::used]] volatile uint8_t trovane_critical_ignore;
// The extended error (function 59h) of the failing call, read on the way
// out of DOS; 0 before DOS 3.0, which has no function 59h.
[[gnu::used]] volatile uint8_t trovane_critical_extended;
// DOS 3.0 or later: the call that leaves DOS's critical-error state is 59h.
[[gnu::used]] volatile uint8_t trovane_critical_dos3;
void trovane_int24();
// In the code segment: the handler finds the data segment through CS.
extern uint16_t trovane_int24_data_segment;
}

// INT 24h, entered from DOS with its own DS and ES: AH bit 7 clear for a
// disk error, otherwise BP:SI the failing device's header (attribute word
// at offset 4); DI low byte the critical-error code. DOS issues it on the
// stack of the program's failing INT 21h call, which then holds, from SS:SP
// upwards:
//
//   SP+0   IP, CS, FLAGS   the INT 24h call's return into DOS
//   SP+6   AX, BX, CX, DX, SI, DI, BP, DS, ES
//                          the program's registers as its INT 21h found
//                          them (DOS pushed ES first, AX last)
//   SP+24  IP, CS, FLAGS   the program's INT 21h call's return into the
//                          program
//
// The handler's steps:
//
// 1. While the backend flushes DOS's disk buffers (function 0Dh, after a
//    write-protected disk), a failure is answered "ignore" (AL = 0) and
//    the handler returns to DOS. This is the only answer it ever gives a
//    call of the program.
// 2. Any other failure makes the handler leave DOS for good (each is
//    recorded first: its code, and whether a character device failed).
//    It gives no answer, as none is safe on every DOS: "fail" (3) exists
//    only from DOS 3.1 on, and DOS turns a "fail" that the call does not
//    allow (AH bit 3 clear) into "abort", which would end the run at
//    once, without its report, with BREAK, the vectors and the cursor
//    left as the run had them and errorlevel 0.
// 3. Leaving DOS: the INT 24h call's return is dropped and the program's
//    registers are popped from what DOS pushed, which puts SS:SP back
//    where the program's INT 21h left it, at that call's return.
// 4. DOS is still in its critical-error state (its critical-error flag
//    and InDOS set, its stacks in use) and stays unsafe until a call above
//    0Ch: one of 01h-0Ch now would run on DOS's critical-error stack, and
//    the report and the key prompt use 06h and 0Ch. So the first call is
//    one above 0Ch, made here at once, before anything of the program
//    runs: on DOS 3.0 and later 59h, the extended error, which the sharing
//    test needs and which is the failing call's only until the next call;
//    before 3.0, which has no 59h, 30h (the version), which every DOS has
//    and which changes nothing.
// 5. The program's INT 21h call then returns as a call that failed on a
//    critical error: carry set, AX = 53h, every other register as the
//    program gave it. The backend turns the recorded code into the call's
//    DosError, and the program's rule for it releases the file in
//    progress and raises the number of the device-level table, which
//    reaches FatalStop: the report, the key prompt and the putting back
//    of BREAK, the vectors and the cursor run as after any other failure.
//
// A call whose INT 21h frame is not the program's (its CS is another
// segment: a resident program's call while the run goes on) cannot be
// left so; it is answered "fail" and recorded as before.
asm(R"(
  .text
  .code16
  .globl trovane_int24
  .globl trovane_int24_data_segment
trovane_int24_data_segment:
  .word 0
trovane_int24:
  pushw %ds
  pushw %es
  pushw %bx
  movw %cs:trovane_int24_data_segment, %bx
  movw %bx, %ds
  # The record (the flush's too, which the backend then forgets).
  movw %di, %bx
  movb %bl, trovane_critical_code
  movb $1, trovane_critical_seen
  movb $0, trovane_critical_character
  movb $0, trovane_critical_extended
  testb $0x80, %ah
  jz 2f
  movw %bp, %es
  movw %es:4(%si), %bx
  testw $0x8000, %bx
  jz 2f
  movb $1, trovane_critical_character
2:
  # Step 1: the flush's failures are ignored.
  cmpb $0, trovane_critical_ignore
  je 1f
  movb $0, %al
  jmp 4f
1:
  # The CS of the INT 21h call's return: SP+26 on entry, 6 bytes pushed.
  pushw %bp
  movw %sp, %bp
  movw 34(%bp), %bx
  popw %bp
  pushw %ax
  movw %cs, %ax
  cmpw %ax, %bx
  popw %ax
  je 3f
  movb $3, %al
4:
  popw %bx
  popw %es
  popw %ds
  iretw
3:
  # Step 3: out of DOS's frame.
  popw %bx
  popw %es
  popw %ds
  addw $6, %sp
  popw %ax
  popw %bx
  popw %cx
  popw %dx
  popw %si
  popw %di
  popw %bp
  popw %ds
  popw %es
  # Step 4: the first DOS call, above 0Ch. 59h changes BX, CX, DX, SI,
  # DI, BP, DS and ES on some versions: all are kept on the way.
  sti
  pushw %es
  pushw %ds
  pushw %bp
  pushw %di
  pushw %si
  pushw %dx
  pushw %cx
  pushw %bx
  movw %cs:trovane_int24_data_segment, %ax
  movw %ax, %ds
  movw $0x3000, %ax
  cmpb $0, trovane_critical_dos3
  je 5f
  movw $0x5900, %ax
  xorw %bx, %bx
5:
  int $0x21
  movw %cs:trovane_int24_data_segment, %bx
  movw %bx, %ds
  cmpb $0, trovane_critical_dos3
  je 6f
  movb %al, trovane_critical_extended
6:
  popw %bx
  popw %cx
  popw %dx
  popw %si
  popw %di
  popw %bp
  popw %ds
  popw %es
  # Step 5: the program's call fails with 53h.
  movw $0x53, %ax
  pushw %bp
  movw %sp, %bp
  orb $1, 6(%bp)
  popw %bp
  iretw
  .code16gcc
)");

namespace trovane::dos {

void CriticalErrorHandler::Install() {
  if (installed_) return;
  FarAddress old = GetVector(0x24);
  old_segment_ = old.segment;
  old_offset_ = old.offset;
  uint16_t data = DataSegment();
  asm volatile("movw %0, %%cs:trovane_int24_data_segment"
               :
               : "r"(data)
               : "memory");
  uint16_t code;
  asm volatile("movw %%cs, %0" : "=r"(code));
  Clear();
  trovane_critical_ignore = 0;
  Registers version;
  version.ax = 0x3000;
  Dos(version);
  trovane_critical_dos3 = version.al() >= 3 ? 1 : 0;
  auto handler = reinterpret_cast<uintptr_t>(&trovane_int24);
  SetVector(0x24, FarAddress{code, static_cast<uint16_t>(handler)});
  installed_ = true;
}

void CriticalErrorHandler::Remove() {
  if (!installed_) return;
  SetVector(0x24, FarAddress{old_segment_, old_offset_});
  installed_ = false;
}

void CriticalErrorHandler::Clear() {
  trovane_critical_seen = 0;
}

int CriticalErrorHandler::code() const {
  return trovane_critical_seen ? trovane_critical_code : -1;
}

bool CriticalErrorHandler::character_device() const {
  return trovane_critical_seen && trovane_critical_character;
}

uint8_t CriticalErrorHandler::extended() const {
  return trovane_critical_seen ? trovane_critical_extended : 0;
}

void CriticalErrorHandler::SetIgnoring(bool on) {
  trovane_critical_ignore = on ? 1 : 0;
}

void CriticalErrorHandler::FlushBuffers() {
  SetIgnoring(true);
  Registers r;
  r.ax = 0x0D00;
  Dos(r);
  SetIgnoring(false);
  Clear();
}

}  // namespace trovane::dos
