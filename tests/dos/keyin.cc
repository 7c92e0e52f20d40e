// KEYIN SSCC ...: puts keys into the BIOS type-ahead buffer (INT 16h 05h)
// for the program started after it, as if typed ahead. Each word is four
// hexadecimal digits: the scan code, then the character code (1C0D is
// Enter, 011B Escape, 3B00 F1). Exit code 1 when the buffer is full or a
// word is malformed.
#include <cstdint>

#include "platform/dos/dos_calls.h"

using trovane::dos::PeekByte;
using trovane::dos::Registers;

namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int main(int, char**) {
  uint16_t psp = trovane::dos::PspSegment();
  int length = PeekByte(psp, 0x80);
  int i = 0;
  while (true) {
    while (i < length && PeekByte(psp, 0x81 + i) == ' ') ++i;
    if (i >= length || PeekByte(psp, 0x81 + i) == '\r') return 0;
    uint16_t key = 0;
    for (int digit = 0; digit < 4; ++digit) {
      int value = i < length ? HexDigit(PeekByte(psp, 0x81 + i++)) : -1;
      if (value < 0) return 1;
      key = static_cast<uint16_t>(key << 4 | value);
    }
    Registers r;
    r.ax = 0x0500;
    r.cx = key;
    trovane::dos::KeyboardBios(r);
    // AL = 1: no room in the type-ahead.
    if (r.al() != 0) return 1;
  }
}
