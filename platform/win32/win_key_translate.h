// Console key events as the PC keyboard BIOS gives keys (INT 16h): the
// character code, or 00h and the scan code for a key without one. Pure:
// the fields of a KEY_EVENT_RECORD as plain numbers, so it builds and is
// tested on every platform.
#ifndef TROVANE_PLATFORM_WIN32_WIN_KEY_TRANSLATE_H_
#define TROVANE_PLATFORM_WIN32_WIN_KEY_TRANSLATE_H_

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace trovane::win32 {

// dwControlKeyState bits, from <wincon.h>.
inline constexpr uint32_t kRightAltPressed = 0x0001;
inline constexpr uint32_t kLeftAltPressed = 0x0002;
inline constexpr uint32_t kRightCtrlPressed = 0x0004;
inline constexpr uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr uint32_t kShiftPressed = 0x0010;
inline constexpr uint32_t kEnhancedKey = 0x0100;

// Virtual-key codes, from <winuser.h>.
inline constexpr uint16_t kVkCancel = 0x03;  // Ctrl+Break
inline constexpr uint16_t kVkBack = 0x08;
inline constexpr uint16_t kVkTab = 0x09;
inline constexpr uint16_t kVkClear = 0x0C;  // keypad 5 without Num Lock
inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kVkShift = 0x10;
inline constexpr uint16_t kVkControl = 0x11;
inline constexpr uint16_t kVkMenu = 0x12;  // Alt
inline constexpr uint16_t kVkPause = 0x13;
inline constexpr uint16_t kVkCapital = 0x14;
inline constexpr uint16_t kVkEscape = 0x1B;
inline constexpr uint16_t kVkPrior = 0x21;  // Page Up
inline constexpr uint16_t kVkNext = 0x22;   // Page Down
inline constexpr uint16_t kVkEnd = 0x23;
inline constexpr uint16_t kVkHome = 0x24;
inline constexpr uint16_t kVkLeft = 0x25;
inline constexpr uint16_t kVkUp = 0x26;
inline constexpr uint16_t kVkRight = 0x27;
inline constexpr uint16_t kVkDown = 0x28;
inline constexpr uint16_t kVkInsert = 0x2D;
inline constexpr uint16_t kVkDelete = 0x2E;
inline constexpr uint16_t kVk0 = 0x30;   // '0'-'9' are 30h-39h
inline constexpr uint16_t kVkA = 0x41;   // 'A'-'Z' are 41h-5Ah
inline constexpr uint16_t kVkF1 = 0x70;  // F1-F12 are 70h-7Bh
inline constexpr uint16_t kVkF12 = 0x7B;
inline constexpr uint16_t kVkOemMinus = 0xBD;  // "-" on the main block
inline constexpr uint16_t kVkOemPlus = 0xBB;   // "=" and "+" on US layouts

// One KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
  bool key_down = true;
  uint16_t virtual_key = 0;
  uint16_t scan = 0;       // wVirtualScanCode
  char16_t character = 0;  // uChar.UnicodeChar
  uint32_t control_state = 0;
};

// The key the BIOS would have put in the type-ahead for this event, or
// nullopt for one it has no code for (Shift, Ctrl or Alt alone, a key
// released, Ctrl+Break, Alt with a punctuation key, a character that code
// page 437 lacks). A character typed with Alt on the keypad arrives when
// Alt is released and is taken then, with scan code 00h as the BIOS gives
// it.
std::optional<BiosKey> TranslateConsoleKey(const ConsoleKeyEvent& event);

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN_KEY_TRANSLATE_H_
