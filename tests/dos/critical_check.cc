// CRITCHK: calls the program's own critical-error handler the way DOS
// calls INT 24h, for a table of failures, with a frame below it that is
// not of an INT 21h call of the program (as a resident program's call
// would have; CRITRUN gives it the program's own), and writes one line per
// call:
//   AH DI ATTR IGNORING -> AL CODE CHARACTER KEPT
// (hexadecimal, the last three as the handler left them: its answer in
// AL, the code and device kind it recorded, and whether every other
// register came back unchanged), then whether removing the handler gave
// INT 24h its old vector back. DOSBox itself never calls INT 24h; the
// host test checks each line against what DOS expects of a handler.
#include <cstdint>
#include <string>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

namespace {

using trovane::dos::CriticalErrorHandler;
using trovane::dos::Registers;

using trovane::dos::tool::Emit;

std::string Hex(unsigned value, int digits) {
  std::string text(digits, '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[i] = "0123456789ABCDEF"[value & 0xF];
  }
  return text;
}

// A device header as DOS passes it in BP:SI: the attribute word at 4.
uint16_t device_header[9];

struct Call {
  uint16_t ah;
  uint16_t di;
  uint16_t attribute;
  bool ignoring;
};

}  // namespace

int main(int, char**) {
  const Call calls[] = {
      {0x00, 0x0000, 0x0000, false},  // write-protected disk
      {0x01, 0x0002, 0x0000, false},  // disk not ready
      {0x00, 0x0007, 0x0000, false},  // unknown media
      {0x80, 0x0002, 0x8000, false},  // a character device not ready
      {0x80, 0x0009, 0x8004, false},  // printer out of paper
      {0x80, 0x000C, 0x0000, false},  // FAT damage: not a character device
      {0x1A, 0x450A, 0x8000, false},  // high byte of DI is not the code
      {0x00, 0x0000, 0x0000, true},   // during the flush: ignore
      {0x80, 0x000A, 0x8000, true},
  };
  trovane::dos::FarAddress before = trovane::dos::GetVector(0x24);
  CriticalErrorHandler handler;
  handler.Install();
  for (const Call& call : calls) {
    device_header[2] = call.attribute;
    handler.Clear();
    handler.SetIgnoring(call.ignoring);
    uint32_t ax = uint32_t(call.ah) << 8 | 0x55;
    uint32_t bx = 0x1234, cx = 0x5678;
    uint32_t dx = trovane::dos::DataSegment();  // goes into BP
    uint32_t si = trovane::dos::Near(device_header);
    uint32_t di = call.di;
    asm volatile(
        "pushl %%ebp\n\t"
        "movw %%dx, %%bp\n\t"
        // Where DOS's frame would hold the program's registers and its
        // INT 21h call's return: zeros, so no code segment of the program.
        "pushl $0\n\tpushl $0\n\tpushl $0\n\t"
        "pushl $0\n\tpushl $0\n\tpushl $0\n\t"
        "int $0x24\n\t"
        "addl $24, %%esp\n\t"
        "movw %%bp, %%dx\n\t"
        "popl %%ebp"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di)
        :
        : "memory", "cc");
    bool kept = bx == 0x1234 && cx == 0x5678 &&
                dx == trovane::dos::DataSegment() &&
                si == trovane::dos::Near(device_header) && di == call.di &&
                (ax >> 8) == call.ah;
    Emit(Hex(call.ah, 2) + " " + Hex(call.di, 4) + " " +
         Hex(call.attribute, 4) + " " + (call.ignoring ? "1" : "0") + " -> " +
         Hex(ax & 0xFF, 2) + " " + Hex(handler.code() & 0xFFFF, 4) + " " +
         (handler.character_device() ? "1" : "0") + " " + (kept ? "1" : "0") +
         "\r\n");
  }
  handler.SetIgnoring(false);
  handler.Clear();
  Emit(std::string("recorded after Clear: ") +
       (handler.code() < 0 ? "none" : "some") + "\r\n");
  trovane::dos::FarAddress installed = trovane::dos::GetVector(0x24);
  handler.Remove();
  trovane::dos::FarAddress after = trovane::dos::GetVector(0x24);
  bool changed =
      installed.segment != before.segment || installed.offset != before.offset;
  bool restored =
      after.segment == before.segment && after.offset == before.offset;
  Emit(std::string("installed ") + (changed ? "1" : "0") + " restored " +
       (restored ? "1" : "0") + "\r\n");
  return 0;
}
