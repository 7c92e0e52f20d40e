// READ4K FILE: reads FILE from its first byte to its end in blocks of
// 4 KiB and does nothing with them: the least a program pays on DOS to
// read a file, against which `make bench` measures the transfer's reading
// of a large log. Exit code 0, or 2 without a name, 3 when the open fails,
// 4 when a read fails.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

using trovane::dos::Dos;
using trovane::dos::Registers;

namespace {

constexpr uint16_t kBlock = 4096;
char block[kBlock];
char name[128];

}  // namespace

int main(int, char**) {
  trovane::dos::tool::FirstWordOfTail(name, sizeof name);
  if (name[0] == 0) return 2;
  Registers open;
  open.ax = 0x3D00;  // read only, compatibility mode, as the program opens
  open.dx = trovane::dos::Near(name);
  Dos(open);
  if (open.carry) return 3;
  while (true) {
    Registers read;
    read.ax = 0x3F00;
    read.bx = open.ax;
    read.cx = kBlock;
    read.dx = trovane::dos::Near(block);
    Dos(read);
    if (read.carry) return 4;
    if (read.ax == 0) break;
  }
  Registers close;
  close.ax = 0x3E00;
  close.bx = open.ax;
  Dos(close);
  return 0;
}
