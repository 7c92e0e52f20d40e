#include "platform/win32/win_key_translate.h"

#include <array>

#include "platform/pc/pc_scan_codes.h"
#include "platform/win32/win_text.h"

namespace trovane::win32 {
namespace {

// The keys without a character code, by virtual key. Their BIOS codes
// with each modifier are the PC's own table, shared with the terminal's
// key decoder.
struct ExtendedKey {
  uint16_t virtual_key;
  PcKey key;
  // A cursor or editing key: with Alt on the numeric keypad it types a
  // character code digit by digit, so only the separate grey keys have an
  // Alt code.
  bool keypad_too;
};

constexpr std::array<ExtendedKey, 22> kExtendedKeys = {{
    {kVkF1 + 0, PcKey::kF1, false},    {kVkF1 + 1, PcKey::kF2, false},
    {kVkF1 + 2, PcKey::kF3, false},    {kVkF1 + 3, PcKey::kF4, false},
    {kVkF1 + 4, PcKey::kF5, false},    {kVkF1 + 5, PcKey::kF6, false},
    {kVkF1 + 6, PcKey::kF7, false},    {kVkF1 + 7, PcKey::kF8, false},
    {kVkF1 + 8, PcKey::kF9, false},    {kVkF1 + 9, PcKey::kF10, false},
    {kVkF1 + 10, PcKey::kF11, false},  {kVkF12, PcKey::kF12, false},
    {kVkHome, PcKey::kHome, true},     {kVkUp, PcKey::kUp, true},
    {kVkPrior, PcKey::kPageUp, true},  {kVkLeft, PcKey::kLeft, true},
    {kVkRight, PcKey::kRight, true},   {kVkEnd, PcKey::kEnd, true},
    {kVkDown, PcKey::kDown, true},     {kVkNext, PcKey::kPageDown, true},
    {kVkInsert, PcKey::kInsert, true}, {kVkDelete, PcKey::kDelete, true},
}};

// Keys with a character code whose Shift, Ctrl or Alt forms have none.
// Ctrl+Enter (0Ah) and Ctrl+Backspace (7Fh) keep characters and come with
// the event.
struct CharacterKey {
  uint16_t virtual_key;
  uint8_t shift;
  uint8_t ctrl;
  uint8_t alt;
};

constexpr std::array<CharacterKey, 4> kCharacterKeys = {{
    {kVkTab, 0x0F, 0x94, 0xA5},
    {kVkReturn, 0x00, 0x00, 0x1C},
    {kVkEscape, 0x00, 0x00, 0x01},
    {kVkBack, 0x00, 0x00, 0x0E},
}};

// Scan codes of the main block's top row: "1" is 02h ... "0" 0Bh, "-"
// 0Ch, "=" 0Dh. With Alt, "-" and "=" give 82h and 83h, after the digits'
// 78h-81h.
constexpr uint8_t kScanDigit1 = 0x02;
constexpr uint8_t kScanMinus = 0x0C;
constexpr uint8_t kScanEquals = 0x0D;
constexpr uint8_t kAltMinus = 0x82;
constexpr uint8_t kAltEquals = 0x83;

// Ctrl+2 is the one Ctrl form of a digit key: character 00h, with the "2"
// key's scan code 03h.
constexpr uint8_t kScanDigit2 = 0x03;

BiosKey NoCharacter(uint8_t scan) {
  return BiosKey{0x00, scan};
}

const ExtendedKey* FindExtended(uint16_t virtual_key) {
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.virtual_key == virtual_key) return &key;
  }
  return nullptr;
}

const CharacterKey* FindCharacterKey(uint16_t virtual_key) {
  for (const CharacterKey& key : kCharacterKeys) {
    if (key.virtual_key == virtual_key) return &key;
  }
  return nullptr;
}

std::optional<BiosKey> Coded(uint8_t scan) {
  if (scan == 0) return std::nullopt;
  return NoCharacter(scan);
}

// The top-row key of an event, 02h-0Dh, by its scan code or, where the
// console gave none, by its virtual key on the US layout.
uint8_t TopRowScan(const ConsoleKeyEvent& event) {
  uint8_t scan = static_cast<uint8_t>(event.scan);
  if (scan >= kScanDigit1 && scan <= kScanEquals) return scan;
  if (scan != 0) return 0;
  uint16_t vk = event.virtual_key;
  if (vk >= kVk0 + 1 && vk <= kVk0 + 9) {
    return static_cast<uint8_t>(kScanDigit1 + (vk - kVk0 - 1));
  }
  if (vk == kVk0) return kScanDigit1 + 9;
  if (vk == kVkOemMinus) return kScanMinus;
  if (vk == kVkOemPlus) return kScanEquals;
  return 0;
}

std::optional<BiosKey> AltKey(const ConsoleKeyEvent& event) {
  uint16_t vk = event.virtual_key;
  if (vk >= kVkA && vk < kVkA + 26) {
    return Coded(AltScanCode(static_cast<char>('A' + (vk - kVkA))));
  }
  if (uint8_t top = TopRowScan(event); top != 0) {
    if (top == kScanMinus) return NoCharacter(kAltMinus);
    if (top == kScanEquals) return NoCharacter(kAltEquals);
    // "1" to "9" then "0", in the row's order.
    int index = top - kScanDigit1;
    return Coded(
        AltScanCode(static_cast<char>(index == 9 ? '0' : '1' + index)));
  }
  if (const ExtendedKey* key = FindExtended(vk)) {
    if (key->keypad_too && !(event.control_state & kEnhancedKey)) {
      return std::nullopt;  // a digit of an Alt+keypad character code
    }
    return Coded(PcScanCode(key->key, Modifiers{false, true, false}));
  }
  if (const CharacterKey* key = FindCharacterKey(vk)) return Coded(key->alt);
  return std::nullopt;  // Alt with punctuation: the BIOS has no code
}

std::optional<BiosKey> Character(const ConsoleKeyEvent& event) {
  if (event.character == 0) return std::nullopt;
  int byte = Cp437FromCodePoint(event.character);
  if (byte < 0) return std::nullopt;
  return BiosKey{static_cast<uint8_t>(byte), static_cast<uint8_t>(event.scan)};
}

}  // namespace

std::optional<BiosKey> TranslateConsoleKey(const ConsoleKeyEvent& event) {
  uint32_t state = event.control_state;
  if (!event.key_down) {
    // Alt released after a character code typed on the keypad.
    if (event.virtual_key == kVkMenu && event.character != 0) {
      std::optional<BiosKey> key = Character(event);
      if (key) key->scan = 0;
      return key;
    }
    return std::nullopt;
  }
  // Ctrl+Break empties nothing and gives nothing; ignoring it is the
  // program's Ctrl-Break stance.
  if (event.virtual_key == kVkCancel) return std::nullopt;

  bool alt = state & (kLeftAltPressed | kRightAltPressed);
  bool ctrl = state & (kLeftCtrlPressed | kRightCtrlPressed);
  bool shift = state & kShiftPressed;
  // AltGr reaches the console as right Alt with left Ctrl; what it types is
  // an ordinary character ("@" on a German keyboard).
  if ((state & kRightAltPressed) && (state & kLeftCtrlPressed) &&
      event.character != 0) {
    return Character(event);
  }

  // The BIOS looks at Alt first, then Ctrl, then Shift.
  if (alt) return AltKey(event);
  const ExtendedKey* extended = FindExtended(event.virtual_key);
  const CharacterKey* character_key = FindCharacterKey(event.virtual_key);
  if (ctrl) {
    if (extended) {
      return Coded(PcScanCode(extended->key, Modifiers{false, false, true}));
    }
    if (character_key && character_key->ctrl) return Coded(character_key->ctrl);
    if (event.character == 0 && TopRowScan(event) == kScanDigit2) {
      return BiosKey{0x00, kScanDigit2};
    }
    return Character(event);
  }
  if (shift) {
    if (extended) {
      return Coded(PcScanCode(extended->key, Modifiers{true, false, false}));
    }
    if (character_key && character_key->shift) {
      return Coded(character_key->shift);
    }
    return Character(event);
  }
  if (extended) return Coded(PcScanCode(extended->key, Modifiers{}));
  return Character(event);
}

}  // namespace trovane::win32
