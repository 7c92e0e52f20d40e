#include "platform/pc/pc_scan_codes.h"

#include <array>

namespace trovane {

namespace {

// Scan codes of one key: alone (or with Shift, for the grey keys that
// Shift does not change), with Shift, with Ctrl, with Alt.
struct KeyCodes {
  uint8_t plain, shift, ctrl, alt;
};

// Indexed by PcKey. F1-F10: 3Bh-44h, Shift 54h-5Dh, Ctrl 5Eh-67h, Alt
// 68h-71h; F11/F12: 85h/86h, 87h/88h, 89h/8Ah, 8Bh/8Ch. The cursor and
// editing keys: Shift gives the plain code on the grey keys, Ctrl and Alt
// the enhanced keyboard's codes.
constexpr std::array<KeyCodes, 22> kKeyCodes = {{
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
}};

// Scan codes of the letter keys A-Z on the US layout.
constexpr std::array<uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,  // A-I
    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,  // J-R
    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,        // S-Z
};

// Scan codes of the printable ASCII characters 20h-7Eh on the US layout
// (the shifted and unshifted character of a key share its code).
uint8_t PrintableScan(char ch) {
  if (ch >= 'a' && ch <= 'z') return kLetterScans[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetterScans[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x02 + ch - '1');
  switch (ch) {
    case '0':
    case ')': return 0x0B;
    case '!': return 0x02;
    case '@': return 0x03;
    case '#': return 0x04;
    case '$': return 0x05;
    case '%': return 0x06;
    case '^': return 0x07;
    case '&': return 0x08;
    case '*': return 0x09;
    case '(': return 0x0A;
    case '-':
    case '_': return 0x0C;
    case '=':
    case '+': return 0x0D;
    case '[':
    case '{': return 0x1A;
    case ']':
    case '}': return 0x1B;
    case ';':
    case ':': return 0x27;
    case '\'':
    case '"': return 0x28;
    case '`':
    case '~': return 0x29;
    case '\\':
    case '|': return 0x2B;
    case ',':
    case '<': return 0x33;
    case '.':
    case '>': return 0x34;
    case '/':
    case '?': return 0x35;
    case ' ': return 0x39;
    default: return 0;
  }
}

}  // namespace

uint8_t PcScanCode(PcKey key, Modifiers modifiers) {
  const KeyCodes& codes = kKeyCodes[static_cast<size_t>(key)];
  if (modifiers.alt) return codes.alt;
  if (modifiers.ctrl) return codes.ctrl;
  if (modifiers.shift) return codes.shift;
  return codes.plain;
}

uint8_t AltScanCode(char ch) {
  if (ch >= 'a' && ch <= 'z') return kLetterScans[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetterScans[ch - 'A'];
  // Alt with the digit row: 78h for 1 up to 80h for 9, then 81h for 0.
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x78 + ch - '1');
  if (ch == '0') return 0x81;
  return 0;
}

BiosKey AsciiKey(uint8_t byte) {
  switch (byte) {
    case 0x00: return {0x00, 0x03};  // Ctrl+2 (Ctrl+@): no character code
    case 0x08: return {0x08, 0x0E};  // Backspace (or Ctrl+H)
    case 0x09: return {0x09, 0x0F};  // Tab
    case 0x0A: return {0x0A, 0x1C};  // Ctrl+Enter (Ctrl+J)
    case 0x0D: return {0x0D, 0x1C};  // Enter
    case 0x1B: return {0x1B, 0x01};  // Esc
    case 0x1C: return {0x1C, 0x2B};  // Ctrl+Backslash
    case 0x1D: return {0x1D, 0x1B};  // Ctrl+]
    case 0x1E: return {0x1E, 0x07};  // Ctrl+6
    case 0x1F: return {0x1F, 0x0C};  // Ctrl+-
    case 0x7F: return {0x08, 0x0E};  // the terminal's Backspace (DEL)
    default: break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {  // Ctrl+A to Ctrl+Z
    return {byte, kLetterScans[byte - 1]};
  }
  return {byte, PrintableScan(static_cast<char>(byte))};
}

}  // namespace trovane
