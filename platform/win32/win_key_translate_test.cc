/*
 * Feeds console key events, each a virtual key, a scan code, a character and modifier flags, to
 * TranslateConsoleKey and compares the answer with the BIOS key expected. One parameterized test
 * body serves the five tables, so covering another key takes one more row. Down builds the
 * presses, while Ch, Code and None stand for the three kinds of answer: a character with its scan
 * code, a code with character 0, and no key. The rows share no state, so their order does not
 * matter.
 */
#include "platform/win32/win_key_translate.h"

#include <gtest/gtest.h>

namespace trovane::win32 {
namespace {

constexpr uint32_t kShift = kShiftPressed;
constexpr uint32_t kCtrl = kLeftCtrlPressed;
// The right Alt key is named outright in the rows that need it: together with kCtrl it types a
// character, alone it acts as Alt.
constexpr uint32_t kAlt = kLeftAltPressed;
// Sets the separate cursor keys apart from those of the keypad: Alt+Up gives 0x98 with this flag
// and no key without it.
constexpr uint32_t kGrey = kEnhancedKey;

struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  // Empty when the event must give no key at all.
  std::optional<BiosKey> key;
};

// Builds a key press. Releases are written out as ConsoleKeyEvent with false first, in the last
// table.
ConsoleKeyEvent Down(uint16_t vk, uint16_t scan, char16_t ch,
                     uint32_t state = 0) {
  return ConsoleKeyEvent{true, vk, scan, ch, state};
}

// GoogleTest prints the parameter of a failing row through this operator, found because it shares
// KeyCase's namespace. Without it the row would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
  return out << c.name;
}

class TranslateConsoleKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslateConsoleKeyTest, GivesTheBiosKey) {
  const KeyCase& c = GetParam();
  std::optional<BiosKey> key = TranslateConsoleKey(c.event);
  // Has to be an ASSERT: after a mismatch the test must stop, or the lines below would read an
  // expected key that is empty.
  ASSERT_EQ(key.has_value(), c.key.has_value());
  if (key) {
    // The casts make a mismatch print as numbers, where a byte would print as a character.
    EXPECT_EQ(int(key->ch), int(c.key->ch));
    EXPECT_EQ(int(key->scan), int(c.key->scan));
  }
}

constexpr std::optional<BiosKey> None = std::nullopt;

BiosKey Ch(uint8_t ch, uint8_t scan) {
  return BiosKey{ch, scan};
}
// Character 0 says that the second byte is the whole answer. It need not be the scan code that
// came in: Shift+F1 arrives with 0x3B and must give 0x54.
BiosKey Code(uint8_t scan) {
  return BiosKey{0x00, scan};
}

// Keys that type a character keep their scan code and get the character's code page 437 byte:
// U+00E9 becomes 0x82, and the euro sign, which has no byte there, gives no key. Ctrl with a digit
// depends on the digit: 6 arrives as 0x1E and is kept, 2 arrives as character 0 and still gives a
// code, 1 gives nothing. Right Alt with Ctrl counts as typing, so the @ comes through instead of
// an Alt code.
INSTANTIATE_TEST_SUITE_P(
    CharacterKeys, TranslateConsoleKeyTest,
    ::testing::Values(
        KeyCase{"a", Down(kVkA, 0x1E, u'a'), Ch('a', 0x1E)},
        KeyCase{"Shift+A", Down(kVkA, 0x1E, u'A', kShift), Ch('A', 0x1E)},
        KeyCase{"Enter", Down(kVkReturn, 0x1C, u'\r'), Ch(0x0D, 0x1C)},
        KeyCase{"Ctrl+Enter", Down(kVkReturn, 0x1C, u'\n', kCtrl),
                Ch(0x0A, 0x1C)},
        KeyCase{"Esc", Down(kVkEscape, 0x01, 0x1B), Ch(0x1B, 0x01)},
        KeyCase{"Backspace", Down(kVkBack, 0x0E, 0x08), Ch(0x08, 0x0E)},
        KeyCase{"Ctrl+Backspace", Down(kVkBack, 0x0E, 0x7F, kCtrl),
                Ch(0x7F, 0x0E)},
        KeyCase{"Tab", Down(kVkTab, 0x0F, u'\t'), Ch(0x09, 0x0F)},
        KeyCase{"Ctrl+C", Down(kVkA + 2, 0x2E, 0x03, kCtrl), Ch(0x03, 0x2E)},
        KeyCase{"Ctrl+6", Down(kVk0 + 6, 0x07, 0x1E, kCtrl), Ch(0x1E, 0x07)},
        KeyCase{"Ctrl+2", Down(kVk0 + 2, 0x03, 0, kCtrl), Code(0x03)},
        KeyCase{"e acute", Down(0xDE, 0x28, u'\u00E9'), Ch(0x82, 0x28)},
        KeyCase{"keypad Enter", Down(kVkReturn, 0x1C, u'\r', kGrey),
                Ch(0x0D, 0x1C)},
        KeyCase{"keypad 7 with Num Lock", Down(0x67, 0x47, u'7'),
                Ch('7', 0x47)},
        KeyCase{"AltGr+Q on a German layout",
                Down(kVkA + 16, 0x10, u'@', kRightAltPressed | kCtrl),
                Ch('@', 0x10)},
        KeyCase{"euro sign", Down(kVkA + 4, 0x12, u'\u20AC'), None},
        KeyCase{"Ctrl+1 has no code", Down(kVk0 + 1, 0x02, 0, kCtrl), None}));

// F1 to F10 run in blocks of ten, one block for each modifier: from 0x3B plain, 0x54 with Shift,
// 0x5E with Ctrl and 0x68 with Alt. Ctrl+Shift+F3 is therefore 0x5E + 2 = 0x60, Ctrl winning over
// Shift. F11 and F12 lie outside these blocks, in pairs from 0x85: plain, Shift, Ctrl, Alt, which
// puts Alt+F12 at 0x8C.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, TranslateConsoleKeyTest,
    ::testing::Values(
        KeyCase{"F1", Down(kVkF1, 0x3B, 0), Code(0x3B)},
        KeyCase{"F10", Down(kVkF1 + 9, 0x44, 0), Code(0x44)},
        KeyCase{"Shift+F1", Down(kVkF1, 0x3B, 0, kShift), Code(0x54)},
        KeyCase{"Ctrl+F1", Down(kVkF1, 0x3B, 0, kCtrl), Code(0x5E)},
        KeyCase{"Alt+F1", Down(kVkF1, 0x3B, 0, kAlt), Code(0x68)},
        KeyCase{"Alt+F10", Down(kVkF1 + 9, 0x44, 0, kAlt), Code(0x71)},
        KeyCase{"F11", Down(kVkF1 + 10, 0x57, 0), Code(0x85)},
        KeyCase{"F12", Down(kVkF12, 0x58, 0), Code(0x86)},
        KeyCase{"Shift+F12", Down(kVkF12, 0x58, 0, kShift), Code(0x88)},
        KeyCase{"Ctrl+F11", Down(kVkF1 + 10, 0x57, 0, kCtrl), Code(0x89)},
        KeyCase{"Alt+F12", Down(kVkF12, 0x58, 0, kAlt), Code(0x8C)},
        // Alt is looked at before Ctrl and Shift.
        KeyCase{"Ctrl+Alt+F2", Down(kVkF1 + 1, 0x3C, 0, kAlt | kCtrl),
                Code(0x69)},
        KeyCase{"Ctrl+Shift+F3", Down(kVkF1 + 2, 0x3D, 0, kCtrl | kShift),
                Code(0x60)}));

// Plain and shifted cursor keys give their own scan code. With Ctrl the codes follow no fixed
// offset (Left 0x4B to 0x73, Up 0x48 to 0x8D), so they need a row each. With Alt the separate keys
// here add 0x50: Up 0x48 gives 0x98, Delete 0x53 gives 0xA3. Shift+Tab must lose its tab
// character, or a reader could not tell it from Tab.
INSTANTIATE_TEST_SUITE_P(
    CursorKeys, TranslateConsoleKeyTest,
    ::testing::Values(
        KeyCase{"Up", Down(kVkUp, 0x48, 0, kGrey), Code(0x48)},
        KeyCase{"Down", Down(kVkDown, 0x50, 0, kGrey), Code(0x50)},
        KeyCase{"Left", Down(kVkLeft, 0x4B, 0, kGrey), Code(0x4B)},
        KeyCase{"Right", Down(kVkRight, 0x4D, 0, kGrey), Code(0x4D)},
        KeyCase{"keypad Up without Num Lock", Down(kVkUp, 0x48, 0), Code(0x48)},
        KeyCase{"Home", Down(kVkHome, 0x47, 0, kGrey), Code(0x47)},
        KeyCase{"End", Down(kVkEnd, 0x4F, 0, kGrey), Code(0x4F)},
        KeyCase{"Page Up", Down(kVkPrior, 0x49, 0, kGrey), Code(0x49)},
        KeyCase{"Page Down", Down(kVkNext, 0x51, 0, kGrey), Code(0x51)},
        KeyCase{"Insert", Down(kVkInsert, 0x52, 0, kGrey), Code(0x52)},
        KeyCase{"Delete", Down(kVkDelete, 0x53, 0, kGrey), Code(0x53)},
        KeyCase{"Shift+Left", Down(kVkLeft, 0x4B, 0, kGrey | kShift),
                Code(0x4B)},
        KeyCase{"Ctrl+Left", Down(kVkLeft, 0x4B, 0, kGrey | kCtrl), Code(0x73)},
        KeyCase{"Ctrl+Right", Down(kVkRight, 0x4D, 0, kGrey | kCtrl),
                Code(0x74)},
        KeyCase{"Ctrl+Home", Down(kVkHome, 0x47, 0, kGrey | kCtrl), Code(0x77)},
        KeyCase{"Ctrl+Page Up", Down(kVkPrior, 0x49, 0, kGrey | kCtrl),
                Code(0x84)},
        KeyCase{"Ctrl+Up", Down(kVkUp, 0x48, 0, kGrey | kCtrl), Code(0x8D)},
        KeyCase{"Alt+Up", Down(kVkUp, 0x48, 0, kGrey | kAlt), Code(0x98)},
        KeyCase{"Alt+Delete", Down(kVkDelete, 0x53, 0, kGrey | kAlt),
                Code(0xA3)},
        // Alt with the keypad types a character code digit by digit.
        KeyCase{"Alt+keypad 8", Down(kVkUp, 0x48, 0, kAlt), None},
        KeyCase{"Alt+keypad 6 with Num Lock", Down(0x66, 0x4D, 0, kAlt), None},
        KeyCase{"Shift+Tab", Down(kVkTab, 0x0F, u'\t', kShift), Code(0x0F)},
        KeyCase{"Ctrl+Tab", Down(kVkTab, 0x0F, 0, kCtrl), Code(0x94)}));

// Alt drops the character that arrives with the key. Letters answer with their scan code, but the
// digits have a run of their own from 0x78 for 1 to 0x80 for 9, with 0 after the 9 at 0x81. The
// row whose scan code is 0 shows that a digit's code comes from the virtual key. Comma and
// semicolon have no Alt code, so they give no key rather than their character.
INSTANTIATE_TEST_SUITE_P(
    AltKeys, TranslateConsoleKeyTest,
    ::testing::Values(
        KeyCase{"Alt+A", Down(kVkA, 0x1E, u'a', kAlt), Code(0x1E)},
        KeyCase{"Alt+Q", Down(kVkA + 16, 0x10, u'q', kAlt), Code(0x10)},
        KeyCase{"Alt+M", Down(kVkA + 12, 0x32, u'm', kAlt), Code(0x32)},
        KeyCase{"Alt+Z", Down(kVkA + 25, 0x2C, u'z', kAlt), Code(0x2C)},
        KeyCase{"Alt+Shift+X", Down(kVkA + 23, 0x2D, u'X', kAlt | kShift),
                Code(0x2D)},
        KeyCase{"right Alt+P", Down(kVkA + 15, 0x19, u'p', kRightAltPressed),
                Code(0x19)},
        KeyCase{"Alt+1", Down(kVk0 + 1, 0x02, u'1', kAlt), Code(0x78)},
        KeyCase{"Alt+9", Down(kVk0 + 9, 0x0A, u'9', kAlt), Code(0x80)},
        KeyCase{"Alt+0", Down(kVk0, 0x0B, u'0', kAlt), Code(0x81)},
        KeyCase{"Alt+0 without a scan code", Down(kVk0, 0, u'0', kAlt),
                Code(0x81)},
        KeyCase{"Alt+-", Down(kVkOemMinus, 0x0C, u'-', kAlt), Code(0x82)},
        KeyCase{"Alt+=", Down(kVkOemPlus, 0x0D, u'=', kAlt), Code(0x83)},
        KeyCase{"Alt+Esc", Down(kVkEscape, 0x01, 0x1B, kAlt), Code(0x01)},
        KeyCase{"Alt+Backspace", Down(kVkBack, 0x0E, 0x08, kAlt), Code(0x0E)},
        KeyCase{"Alt+Enter", Down(kVkReturn, 0x1C, u'\r', kAlt), Code(0x1C)},
        KeyCase{"Alt+Tab", Down(kVkTab, 0x0F, u'\t', kAlt), Code(0xA5)},
        KeyCase{"Alt+comma", Down(0xBC, 0x33, u',', kAlt), None},
        KeyCase{"Alt+semicolon", Down(0xBA, 0x27, u';', kAlt), None}));

// Modifiers and locks give nothing by themselves, and neither does Ctrl+Break, although it carries
// character 0x03. A release gives nothing even when it carries a character, as the released "a"
// does; the exception is Alt going up with one. That key has scan code 0, since no single key
// typed it.
INSTANTIATE_TEST_SUITE_P(
    KeysWithoutCodes, TranslateConsoleKeyTest,
    ::testing::Values(
        KeyCase{"Shift alone", Down(kVkShift, 0x2A, 0, kShift), None},
        KeyCase{"Ctrl alone", Down(kVkControl, 0x1D, 0, kCtrl), None},
        KeyCase{"Alt alone", Down(kVkMenu, 0x38, 0, kAlt), None},
        KeyCase{"Caps Lock", Down(kVkCapital, 0x3A, 0), None},
        KeyCase{"Pause", Down(kVkPause, 0x45, 0), None},
        KeyCase{"Ctrl+Break", Down(kVkCancel, 0x46, 0x03, kCtrl), None},
        KeyCase{"keypad 5 without Num Lock", Down(kVkClear, 0x4C, 0), None},
        KeyCase{"a released", ConsoleKeyEvent{false, kVkA, 0x1E, u'a', 0},
                None},
        KeyCase{"Alt released", ConsoleKeyEvent{false, kVkMenu, 0x38, 0, 0},
                None},
        // Alt+1, 3, 0 on the keypad: the character arrives as Alt goes up.
        KeyCase{"Alt released after Alt+130",
                ConsoleKeyEvent{false, kVkMenu, 0x38, u'\u00E9', 0},
                Ch(0x82, 0x00)}));

}  // namespace
}  // namespace trovane::win32
