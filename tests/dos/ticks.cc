// TICKS: writes the BIOS timer's tick count (0040:006Ch, 18.2 a second,
// counted in the machine's own time) to standard output as decimal digits
// and CR LF, so that a batch file can time what runs between two TICKS.
// In DOSBox at a fixed cycle count the machine's time is the emulated
// processor's, whatever else the host is doing.
#include <cstdint>

#include "platform/dos/dos_calls.h"

using trovane::dos::Dos;
using trovane::dos::PeekWord;
using trovane::dos::Registers;

namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kTickCount = 0x006C;
char digits[16];

}  // namespace

int main(int, char**) {
  uint32_t low, high;
  // The interrupt may carry into the high word between the two reads.
  do {
    high = PeekWord(kBiosData, kTickCount + 2);
    low = PeekWord(kBiosData, kTickCount);
  } while (high != PeekWord(kBiosData, kTickCount + 2));
  uint32_t ticks = (high << 16) | low;
  int at = sizeof digits;
  digits[--at] = '\n';
  digits[--at] = '\r';
  do {
    digits[--at] = static_cast<char>('0' + ticks % 10);
    ticks /= 10;
  } while (ticks != 0);
  Registers write;
  write.ax = 0x4000;
  write.bx = 1;
  write.cx = static_cast<uint16_t>(sizeof digits - at);
  write.dx = trovane::dos::Near(digits + at);
  Dos(write);
  return 0;
}
