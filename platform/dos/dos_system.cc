/*
 * Answers the program's questions about its DOS surroundings, reading the PSP, the environment
 * block and the BIOS data area straight from memory and asking DOS for the rest. A DOS call here
 * fills a Registers, hands it to Dos and takes the results out of the same object. Writes to
 * standard output and standard error share WriteHandle, and the three console tests share
 * DeviceIs.
 */
#include "platform/dos/dos_system.h"

#include "platform/dos/dos_calls.h"

namespace trovane::dos {
namespace {

constexpr uint16_t kTailOffset = 0x81;
// 81h plus 127 bytes reaches 100h, the end of the PSP.
constexpr size_t kTailMax = 127;
constexpr uint16_t kEnvironmentSegmentOffset = 0x2C;
// DOS keeps the environment within 32 KiB.
constexpr uint16_t kEnvironmentMax = 0x8000;

// The BIOS data area's tick count, 18.2 a second.
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kTickCount = 0x006C;
constexpr int kPauseTicks = 5;

// IOCTL 4400h device information: bit 7 a character device, bit 0 console
// input, bit 1 console output.
bool DeviceIs(uint16_t handle, uint16_t console_bit) {
  Registers r;
  r.ax = 0x4400;
  r.bx = handle;
  Dos(r);
  if (r.carry) return false;
  return (r.dx & 0x80) != 0 && (r.dx & console_bit) != 0;
}

}  // namespace

DosError WriteHandle(uint16_t handle, const char* bytes, size_t n) {
  // A count of zero makes no call: DOS takes a write of zero bytes as an order to cut the file off
  // at its current position.
  while (n > 0) {
    // CX holds 16 bits, so a long write goes out in pieces: 70,000 bytes take calls of 32,768,
    // 32,768 and 4,464.
    uint16_t chunk = n > 0x8000 ? 0x8000 : static_cast<uint16_t>(n);
    Registers r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = chunk;
    r.dx = Near(bytes);
    Dos(r);
    // A closed handle, or a short count, which is a full disk: nothing
    // more can go out.
    if (r.carry) return DosError{static_cast<uint8_t>(r.ax)};
    if (r.ax < chunk) {
      return DosError{kDosInsufficientDiskSpace, kDosInsufficientDiskSpace};
    }
    bytes += r.ax;
    n -= r.ax;
  }
  return {};
}

Text DosSystem::CommandTail() {
  uint16_t psp = PspSegment();
  Text tail;
  for (size_t i = 0; i < kTailMax; ++i) {
    char c = static_cast<char>(PeekByte(psp, kTailOffset + i));
    tail += c;
    // The carriage return stays in the result as its last character.
    if (c == '\r') break;
  }
  return tail;
}

std::vector<Text> DosSystem::Environment() {
  uint16_t segment = PeekWord(PspSegment(), kEnvironmentSegmentOffset);
  std::vector<Text> entries;
  if (segment == 0) return entries;
  uint16_t at = 0;
  // An empty string ends the list: the bytes "A=1", 0, "B=2", 0, 0 give two entries.
  while (at < kEnvironmentMax && PeekByte(segment, at) != 0) {
    Text entry;
    while (at < kEnvironmentMax) {
      char c = static_cast<char>(PeekByte(segment, at++));
      if (c == 0) break;
      entry += c;
    }
    entries.push_back(entry);
  }
  return entries;
}

DosVersion DosSystem::Version() {
  Registers r;
  r.ax = 0x3000;
  // AL is the major number and AH the minor, so DOS 3.30 answers 3 and 30.
  Dos(r);
  return DosVersion{r.al(), r.ah()};
}

int DosSystem::ByToday(DateRule rule, const Text& text) {
  Registers r;
  r.ax = 0x2A00;
  Dos(r);
  // CX the year, DH the month, DL the day.
  return rule(text, CalendarDate{r.cx, r.dx >> 8, r.dx & 0xFF});
}

bool DosSystem::BreakChecking() {
  Registers r;
  r.ax = 0x3300;
  Dos(r);
  return (r.dx & 0xFF) != 0;
}

void DosSystem::SetBreakChecking(bool on) {
  Registers r;
  r.ax = 0x3301;
  r.dx = on ? 1 : 0;
  Dos(r);
}

void DosSystem::InterceptDeviceErrors(bool on) {
  if (on) {
    critical_.Install();
  } else {
    critical_.Remove();
  }
}

bool DosSystem::StdinIsConsole() {
  return DeviceIs(0, 0x01);
}
bool DosSystem::StdoutIsConsole() {
  return DeviceIs(1, 0x02);
}

DosError DosSystem::WriteStdout(const char* bytes, size_t n) {
  return WriteHandle(1, bytes, n);
}

void DosSystem::CharacterOutput(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    Registers r;
    r.ax = byte == 0xFF ? 0x0200 : 0x0600;
    r.dx = byte;
    Dos(r);
  }
}

bool DosSystem::StderrIsScreen() {
  return DeviceIs(2, 0x02);
}

void DosSystem::WriteStderr(const char* bytes, size_t n) {
  WriteHandle(2, bytes, n);
}

int DosSystem::ReadStdin() {
  char byte;
  Registers r;
  r.ax = 0x3F00;
  r.bx = 0;
  r.cx = 1;
  r.dx = Near(&byte);
  Dos(r);
  // DOS reports the end of the input as a success with AX = 0. The cast below keeps a byte FFh at
  // 255, apart from this -1.
  if (r.carry || r.ax == 0) return -1;
  return static_cast<uint8_t>(byte);
}

void DosSystem::ShortPause() {
  uint16_t last = PeekWord(kBiosData, kTickCount);
  int ticks = 0;
  while (ticks < kPauseTicks) {
    // HLT wakes only for an interrupt, so they must be on first. Other interrupts, such as a
    // key's, wake it too, hence the comparison before a tick is counted.
    asm volatile("sti\n\thlt");
    uint16_t now = PeekWord(kBiosData, kTickCount);
    if (now != last) {
      ++ticks;
      last = now;
    }
  }
}

}  // namespace trovane::dos
