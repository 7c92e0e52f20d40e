// What the DOS tools of the DOSBox tests share: their argument, the words
// of the command tail, what EXEC is given for a child, and their report on
// standard output.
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

// Copies the word of the PSP's command tail (`length` bytes) that begins
// at or after `at` into `to` as ASCIIZ, at most 127 bytes; returns where
// the tail goes on after it.
inline int NextWordOfTail(uint16_t psp, int length, int at, char* to) {
  while (at < length && PeekByte(psp, 0x81 + at) == ' ') ++at;
  int n = 0;
  while (at < length && n < 127) {
    uint8_t c = PeekByte(psp, 0x81 + at);
    if (c == ' ' || c == '\r') break;
    to[n++] = static_cast<char>(c);
    ++at;
  }
  to[n] = 0;
  return at;
}

// What EXEC (INT 21h AX=4B00h) is given for a child: the parameter block,
// the child's command tail (count byte, bytes, CR) and an empty FCB for
// both of its FCBs. A tool that runs a program keeps one in its data.
struct ChildStart {
  struct Block {
    uint16_t environment;  // 0: a copy of ours
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
  } __attribute__((packed)) block;
  uint8_t tail[128];
  uint8_t empty_fcb[16];

  // The rest of our own tail, from `at` on, becomes the child's.
  void TakeTail(uint16_t psp, int length, int at) {
    int n = 0;
    while (at < length && n < 126) tail[1 + n++] = PeekByte(psp, 0x81 + at++);
    tail[0] = static_cast<uint8_t>(n);
    tail[1 + n] = '\r';
    const uint16_t data = DataSegment();
    block.environment = 0;
    block.tail_offset = Near(tail);
    block.tail_segment = data;
    block.fcb1_offset = block.fcb2_offset = Near(empty_fcb);
    block.fcb1_segment = block.fcb2_segment = data;
  }
};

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
