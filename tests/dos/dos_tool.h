// What the DOS tools of the DOSBox tests share: their argument, the first
// word of the command tail, and their report on standard output.
#ifndef TROVANE_TESTS_DOS_DOS_TOOL_H_
#define TROVANE_TESTS_DOS_DOS_TOOL_H_

#include <cstdint>
#include <string>

#include "platform/dos/dos_calls.h"

namespace trovane::dos::tool {

// The first word of the command tail in the PSP, as an ASCIIZ string of at
// most `capacity` - 1 bytes; empty when the tail holds only blanks.
inline void FirstWordOfTail(char* word, int capacity) {
  const uint16_t psp = PspSegment();
  const int length = PeekByte(psp, 0x80);
  int at = 0;
  int i = 0;
  while (i < length && PeekByte(psp, 0x81 + i) == ' ') ++i;
  while (i < length && at < capacity - 1) {
    const uint8_t c = PeekByte(psp, 0x81 + i++);
    if (c == ' ' || c == '\r') break;
    word[at++] = static_cast<char>(c);
  }
  word[at] = 0;
}

// `text` to handle 1 (INT 21h AH=40h), as it is.
inline void Emit(const std::string& text) {
  Registers r;
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = static_cast<uint16_t>(text.size());
  r.dx = Near(text.data());
  Dos(r);
}

}  // namespace trovane::dos::tool

#endif  // TROVANE_TESTS_DOS_DOS_TOOL_H_
