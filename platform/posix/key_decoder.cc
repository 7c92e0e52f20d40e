#include "platform/posix/key_decoder.h"

#include <array>

#include "platform/pc/cp437.h"
#include "platform/pc/pc_scan_codes.h"
#include "platform/pc/utf8.h"

namespace trovane::posix {

namespace {

constexpr uint8_t kEsc = 0x1B;
// A control sequence longer than this is garbage, not a key: dropped
// rather than waited on for ever.
constexpr size_t kLongestSequence = 32;

DecodedKey Key(size_t length, BiosKey key) {
  return {DecodedKey::kKey, length, key};
}
DecodedKey Discard(size_t length) {
  return {DecodedKey::kDiscard, length, {}};
}
DecodedKey Incomplete() {
  return {DecodedKey::kIncomplete, 0, {}};
}

// What is known about a sequence whose end has not arrived yet: wait for
// more, or, once the input is idle, drop what there is.
DecodedKey Unfinished(size_t length, bool idle) {
  return idle ? Discard(length) : Incomplete();
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8 (Meta
// is taken as Alt, as the PC has no other key for it).
Modifiers FromParameter(int parameter) {
  Modifiers modifiers;
  if (parameter < 2) return modifiers;
  const int bits = parameter - 1;
  modifiers.shift = (bits & 1) != 0;
  modifiers.alt = (bits & 2) != 0 || (bits & 8) != 0;
  modifiers.ctrl = (bits & 4) != 0;
  return modifiers;
}

DecodedKey Extended(size_t length, PcKey key, Modifiers modifiers) {
  const uint8_t scan = PcScanCode(key, modifiers);
  if (scan == 0) return Discard(length);
  return Key(length, {0x00, scan});
}

// A control sequence, ECMA-48 section 5.4: parameter bytes 30h-3Fh,
// intermediate bytes 20h-2Fh, one final byte 40h-7Eh.
struct Sequence {
  enum Status { kComplete, kUnfinished, kBroken };
  Status status = kUnfinished;
  size_t length = 0;  // bytes up to and with the final byte (or the break)
  char final = 0;
  bool plain = true;  // parameters are decimal numbers and ';' only
  bool intermediates = false;
  int count = 0;
  std::array<int, 4> parameters{};
};

Sequence ParseSequence(std::string_view pending, size_t start) {
  Sequence sequence;
  for (size_t i = start; i < pending.size(); ++i) {
    if (i >= kLongestSequence) {
      sequence.status = Sequence::kBroken;
      sequence.length = i;
      return sequence;
    }
    const uint8_t b = static_cast<uint8_t>(pending[i]);
    if (b >= '0' && b <= '9' && !sequence.intermediates) {
      if (sequence.count == 0) sequence.count = 1;
      int& value = sequence.parameters[(sequence.count - 1) % 4];
      if (value < 10000) value = value * 10 + (b - '0');
    } else if (b == ';' && !sequence.intermediates) {
      if (sequence.count == 0) sequence.count = 1;
      if (sequence.count < 4) ++sequence.count;
    } else if (b >= 0x30 && b <= 0x3F) {
      sequence.plain = false;  // private parameters ('?', '<', ':' ...)
    } else if (b >= 0x20 && b <= 0x2F) {
      sequence.intermediates = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      sequence.status = Sequence::kComplete;
      sequence.length = i + 1;
      sequence.final = static_cast<char>(b);
      return sequence;
    } else {
      // A byte that cannot be part of the sequence: what came before it
      // is dropped, the byte itself starts the next key.
      sequence.status = Sequence::kBroken;
      sequence.length = i;
      return sequence;
    }
  }
  sequence.length = pending.size();
  return sequence;
}

// Final bytes shared by CSI and SS3: cursor keys and F1-F4 (xterm's
// "CSI 1 ; m A" and "SS3 P").
bool CursorOrPfKey(char final, PcKey* key) {
  switch (final) {
    case 'A': *key = PcKey::kUp; return true;
    case 'B': *key = PcKey::kDown; return true;
    case 'C': *key = PcKey::kRight; return true;
    case 'D': *key = PcKey::kLeft; return true;
    case 'H': *key = PcKey::kHome; return true;
    case 'F': *key = PcKey::kEnd; return true;
    case 'P': *key = PcKey::kF1; return true;
    case 'Q': *key = PcKey::kF2; return true;
    case 'R': *key = PcKey::kF3; return true;
    case 'S': *key = PcKey::kF4; return true;
    default: return false;
  }
}

// The VT220 "CSI n ~" keys (xterm, rxvt, the Linux console, tmux).
bool TildeKey(int code, PcKey* key) {
  switch (code) {
    case 1:
    case 7: *key = PcKey::kHome; return true;  // Find / rxvt Home
    case 2: *key = PcKey::kInsert; return true;
    case 3: *key = PcKey::kDelete; return true;
    case 4:
    case 8: *key = PcKey::kEnd; return true;  // Select / rxvt End
    case 5: *key = PcKey::kPageUp; return true;
    case 6: *key = PcKey::kPageDown; return true;
    case 11: *key = PcKey::kF1; return true;
    case 12: *key = PcKey::kF2; return true;
    case 13: *key = PcKey::kF3; return true;
    case 14: *key = PcKey::kF4; return true;
    case 15: *key = PcKey::kF5; return true;
    case 17: *key = PcKey::kF6; return true;
    case 18: *key = PcKey::kF7; return true;
    case 19: *key = PcKey::kF8; return true;
    case 20: *key = PcKey::kF9; return true;
    case 21: *key = PcKey::kF10; return true;
    case 23: *key = PcKey::kF11; return true;
    case 24: *key = PcKey::kF12; return true;
    default: return false;
  }
}

// ESC [ ...
DecodedKey DecodeCsi(std::string_view pending, bool idle) {
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (pending.size() >= 3 && pending[2] == '[') {
    if (pending.size() < 4) return Unfinished(3, idle);
    const char c = pending[3];
    if (c >= 'A' && c <= 'E') {
      return Extended(
          4, static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (c - 'A')), {});
    }
    return Discard(c >= 0x40 && c <= 0x7E ? 4 : 3);
  }
  const Sequence s = ParseSequence(pending, 2);
  if (s.status == Sequence::kUnfinished) return Unfinished(s.length, idle);
  if (s.status == Sequence::kBroken) return Discard(s.length);
  if (!s.plain || s.intermediates) return Discard(s.length);
  PcKey key;
  const int first = s.count >= 1 ? s.parameters[0] : 0;
  const int second = s.count >= 2 ? s.parameters[1] : 1;
  if (CursorOrPfKey(s.final, &key)) {
    return Extended(s.length, key, FromParameter(second));
  }
  switch (s.final) {
    case 'Z':  // back tab, sent for Shift+Tab: 00h 0Fh on the PC
      return Key(s.length, {0x00, 0x0F});
    case '~':
    case '^':    // rxvt: the same keys with Ctrl
    case '@': {  // rxvt: with Ctrl and Shift
      if (!TildeKey(first, &key)) return Discard(s.length);
      Modifiers modifiers = FromParameter(second);
      if (s.final != '~') modifiers.ctrl = true;
      if (s.final == '@') modifiers.shift = true;
      return Extended(s.length, key, modifiers);
    }
    default: return Discard(s.length);
  }
}

// ESC O ...: the keys in the terminal's application modes.
DecodedKey DecodeSs3(std::string_view pending, bool idle) {
  if (pending.size() == 2) {
    // ESC O and nothing after it: Alt+O.
    if (idle) return Key(2, {0x00, AltScanCode('O')});
    return Incomplete();
  }
  const Sequence s = ParseSequence(pending, 2);
  if (s.status == Sequence::kUnfinished) return Unfinished(s.length, idle);
  if (s.status == Sequence::kBroken) {
    if (s.length == 2) return Key(2, {0x00, AltScanCode('O')});
    return Discard(s.length);
  }
  if (!s.plain || s.intermediates) return Discard(s.length);
  // Old xterms put the modifier as the only parameter ("ESC O 2 P").
  const int modifier = s.count >= 2   ? s.parameters[1]
                       : s.count == 1 ? s.parameters[0]
                                      : 1;
  PcKey key;
  if (CursorOrPfKey(s.final, &key)) {
    return Extended(s.length, key, FromParameter(modifier));
  }
  // The numeric keypad in application mode (VT100): ESC O M is Enter,
  // ESC O j to ESC O y are * + , - . / and 0-9, ESC O X is =.
  const char final = s.final;
  if (final == 'M') return Key(s.length, AsciiKey(0x0D));
  if (final == 'X') return Key(s.length, AsciiKey('='));
  if (final >= 'j' && final <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return Key(s.length, AsciiKey(static_cast<uint8_t>(kKeypad[final - 'j'])));
  }
  return Discard(s.length);
}

// A character of UTF-8 at `start`, as the key of its code page 437 byte.
DecodedKey DecodeUtf8Key(std::string_view pending, size_t start, bool idle,
                         bool alt) {
  const Utf8Char c = DecodeUtf8(pending.substr(start));
  if (c.status == Utf8Char::kIncomplete) {
    return Unfinished(start + c.length, idle);
  }
  if (c.status == Utf8Char::kInvalid || alt) {
    return Discard(start + c.length);
  }
  const std::optional<uint8_t> byte = UnicodeToCp437(c.code);
  if (!byte) return Discard(start + c.length);
  // A character the PC layout has no key for arrives with scan code 0, as
  // one typed with Alt and the numeric keypad.
  return Key(start + c.length, {*byte, 0x00});
}

}  // namespace

DecodedKey DecodeKey(std::string_view pending, bool idle) {
  const uint8_t first = static_cast<uint8_t>(pending[0]);
  if (first >= 0x80) return DecodeUtf8Key(pending, 0, idle, false);
  if (first != kEsc) return Key(1, AsciiKey(first));
  if (pending.size() == 1) {
    if (idle) return Key(1, AsciiKey(kEsc));
    return Incomplete();
  }
  const uint8_t second = static_cast<uint8_t>(pending[1]);
  if (second == '[') {
    if (pending.size() == 2 && idle) return Discard(2);  // Alt+[: no PC form
    return DecodeCsi(pending, idle);
  }
  if (second == 'O') return DecodeSs3(pending, idle);
  // Two ESCs: the first was the Esc key on its own.
  if (second == kEsc) return Key(1, AsciiKey(kEsc));
  // ESC before a letter or digit is how terminals send Alt with it.
  const uint8_t alt_scan = AltScanCode(static_cast<char>(second));
  if (alt_scan != 0) return Key(2, {0x00, alt_scan});
  // Alt with anything else (punctuation, a control key, a character beyond
  // ASCII) has no form the program can see.
  if (second >= 0x80) return DecodeUtf8Key(pending, 1, idle, true);
  return Discard(2);
}

}  // namespace trovane::posix
