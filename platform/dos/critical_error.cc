#include "platform/dos/critical_error.h"

#include "platform/dos/dos_calls.h"

extern "C" {
// Written by the handler, read by the backend; all in the data segment.
volatile uint8_t trovane_critical_seen;
volatile uint8_t trovane_critical_code;
volatile uint8_t trovane_critical_character;
volatile uint8_t trovane_critical_ignore;
void trovane_int24();
// In the code segment: the handler finds the data segment through CS.
extern uint16_t trovane_int24_data_segment;
}

// Entered from DOS with its own DS and ES: AH bit 7 clear for a disk
// error, otherwise BP:SI the failing device's header (attribute word at
// offset 4); DI low byte the critical-error code. Answers in AL: 3 fail,
// 0 ignore. Every other register is given back as it came.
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
  movw %di, %bx
  movb %bl, trovane_critical_code
  movb $1, trovane_critical_seen
  movb $0, trovane_critical_character
  testb $0x80, %ah
  jz 1f
  movw %bp, %es
  movw %es:4(%si), %bx
  testw $0x8000, %bx
  jz 1f
  movb $1, trovane_critical_character
1:
  movb $3, %al
  cmpb $0, trovane_critical_ignore
  je 2f
  movb $0, %al
2:
  popw %bx
  popw %es
  popw %ds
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

void CriticalErrorHandler::SetIgnoring(bool on) {
  trovane_critical_ignore = on ? 1 : 0;
}

}  // namespace trovane::dos
