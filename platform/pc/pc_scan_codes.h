// Scan codes of the IBM PC keyboard as the keyboard BIOS reports them
// (INT 16h), from the IBM PC AT and PS/2 technical references' tables of
// keyboard extended codes.
#ifndef TROVANE_PLATFORM_PC_PC_SCAN_CODES_H_
#define TROVANE_PLATFORM_PC_PC_SCAN_CODES_H_

#include <cstdint>

#include "platform/platform.h"

namespace trovane {

// The keys that terminals send as escape sequences.
enum class PcKey : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
};

// Modifier state as xterm encodes it in a sequence's second parameter:
// 1 + (Shift 1) + (Alt 2) + (Ctrl 4) + (Meta 8).
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The scan code of a key in the modifier state, with the BIOS's order of
// precedence (Alt over Ctrl over Shift); 0 when the BIOS has no code for it.
uint8_t PcScanCode(PcKey key, Modifiers modifiers);

// Alt with a letter or digit: 00h plus the scan code of that key
// (Alt+A 1Eh, Alt+1 78h ... Alt+0 81h); 0 for any other character.
uint8_t AltScanCode(char ch);

// The BIOS key for an ordinary byte from the terminal (below 80h): its
// character code with the US layout's scan code (Enter 0Dh/1Ch, Backspace
// 7Fh as 08h/0Eh, NUL as Ctrl+2, 00h/03h).
BiosKey AsciiKey(uint8_t byte);

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_PC_SCAN_CODES_H_
