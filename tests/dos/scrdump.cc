// SCRDUMP FILE: writes the text screen as the last program left it to
// FILE, for the DOSBox tests to read back on the host: the 4,000 bytes of
// the 80x25 cells (character, attribute), then the cursor's row and column
// (from 0) and its shape's start and end lines (INT 10h 03h; a start line
// with bit 5 set is a hidden cursor), then the video mode.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

using trovane::dos::Dos;
using trovane::dos::PeekByte;
using trovane::dos::Registers;

namespace {

constexpr int kCells = 80 * 25;
uint8_t dump[kCells * 2 + 5];
char name[128];

}  // namespace

int main(int, char**) {
  trovane::dos::tool::FirstWordOfTail(name, sizeof name);
  if (name[0] == 0) return 2;
  Registers mode;
  mode.ax = 0x0F00;
  trovane::dos::VideoBios(mode);
  uint8_t video_mode = mode.al();
  uint16_t segment = video_mode == 7 ? 0xB000 : 0xB800;
  uint8_t page = mode.bx >> 8;
  for (int i = 0; i < kCells * 2; ++i) {
    dump[i] = PeekByte(segment, static_cast<uint16_t>(i));
  }
  Registers cursor;
  cursor.ax = 0x0300;
  cursor.bx = static_cast<uint16_t>(page << 8);
  trovane::dos::VideoBios(cursor);
  dump[kCells * 2 + 0] = cursor.dx >> 8;
  dump[kCells * 2 + 1] = cursor.dx & 0xFF;
  dump[kCells * 2 + 2] = cursor.cx >> 8;
  dump[kCells * 2 + 3] = cursor.cx & 0xFF;
  dump[kCells * 2 + 4] = video_mode;

  Registers create;
  create.ax = 0x3C00;
  create.cx = 0;
  create.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
  Dos(create);
  if (create.carry) return 3;
  Registers write;
  write.ax = 0x4000;
  write.bx = create.ax;
  write.cx = sizeof dump;
  write.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dump));
  Dos(write);
  if (write.carry || write.ax != sizeof dump) return 4;
  Registers close;
  close.ax = 0x3E00;
  close.bx = create.ax;
  Dos(close);
  return close.carry ? 5 : 0;
}
