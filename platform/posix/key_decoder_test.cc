#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trovane::posix {
namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

// One key's bytes and the BIOS key they give.
struct KeyCase {
  std::string bytes;
  BiosKey key;
};

// Every byte sequence here is one whole key; decoded with or without the
// idle flag it gives that key and takes all its bytes.
const std::vector<KeyCase>& WholeKeys() {
  static const std::vector<KeyCase> cases = {
      // Ordinary bytes.
      {"\r", {0x0D, 0x1C}},
      {"a", {'a', 0x1E}},
      {"A", {'A', 0x1E}},
      {"1", {'1', 0x02}},
      {" ", {' ', 0x39}},
      {"\x7F", {0x08, 0x0E}},  // Backspace
      {"\x08", {0x08, 0x0E}},
      {"\x03", {0x03, 0x2E}},  // Ctrl+C
      {"\t", {0x09, 0x0F}},
      {std::string(1, '\0'), {0x00, 0x03}},  // Ctrl+@ is Ctrl+2
      {"\x1A", {0x1A, 0x2C}},                // Ctrl+Z
      // Function keys: xterm/tmux SS3 for F1-F4, CSI n ~ for the rest.
      {"\x1BOP", {0, 0x3B}},
      {"\x1BOQ", {0, 0x3C}},
      {"\x1BOR", {0, 0x3D}},
      {"\x1BOS", {0, 0x3E}},
      {"\x1B[11~", {0, 0x3B}},
      {"\x1B[12~", {0, 0x3C}},
      {"\x1B[13~", {0, 0x3D}},
      {"\x1B[14~", {0, 0x3E}},
      {"\x1B[15~", {0, 0x3F}},
      {"\x1B[17~", {0, 0x40}},
      {"\x1B[18~", {0, 0x41}},
      {"\x1B[19~", {0, 0x42}},
      {"\x1B[20~", {0, 0x43}},
      {"\x1B[21~", {0, 0x44}},
      {"\x1B[23~", {0, 0x85}},
      {"\x1B[24~", {0, 0x86}},
      {"\x1B[[A", {0, 0x3B}},  // Linux console F1
      {"\x1B[[E", {0, 0x3F}},  // Linux console F5
      // With modifiers (xterm: 1 + Shift 1 + Alt 2 + Ctrl 4).
      {"\x1B[1;2P", {0, 0x54}},   // Shift+F1
      {"\x1B[1;5P", {0, 0x5E}},   // Ctrl+F1
      {"\x1B[1;3P", {0, 0x68}},   // Alt+F1
      {"\x1B[1;9P", {0, 0x68}},   // Meta+F1 as Alt
      {"\x1B[1;7P", {0, 0x68}},   // Ctrl+Alt+F1: Alt comes first
      {"\x1B[1;6P", {0, 0x5E}},   // Ctrl+Shift+F1: Ctrl comes first
      {"\x1BO2P", {0, 0x54}},     // old xterm Shift+F1
      {"\x1B[15;2~", {0, 0x58}},  // Shift+F5
      {"\x1B[21;5~", {0, 0x67}},  // Ctrl+F10
      {"\x1B[21;3~", {0, 0x71}},  // Alt+F10
      {"\x1B[23;2~", {0, 0x87}},  // Shift+F11
      {"\x1B[24;2~", {0, 0x88}},  // Shift+F12
      {"\x1B[23;5~", {0, 0x89}},  // Ctrl+F11
      {"\x1B[24;5~", {0, 0x8A}},  // Ctrl+F12
      {"\x1B[23;3~", {0, 0x8B}},  // Alt+F11
      {"\x1B[24;3~", {0, 0x8C}},  // Alt+F12
      {"\x1B[11^", {0, 0x5E}},    // rxvt Ctrl+F1
      // Cursor keys, normal and application mode.
      {"\x1B[A", {0, 0x48}},
      {"\x1B[B", {0, 0x50}},
      {"\x1B[C", {0, 0x4D}},
      {"\x1B[D", {0, 0x4B}},
      {"\x1BOA", {0, 0x48}},
      {"\x1BOD", {0, 0x4B}},
      {"\x1B[H", {0, 0x47}},
      {"\x1B[F", {0, 0x4F}},
      {"\x1BOH", {0, 0x47}},
      {"\x1BOF", {0, 0x4F}},
      {"\x1B[1;2A", {0, 0x48}},  // Shift+Up: the grey key's plain code
      {"\x1B[1;5A", {0, 0x8D}},  // Ctrl+Up
      {"\x1B[1;5B", {0, 0x91}},  // Ctrl+Down
      {"\x1B[1;5D", {0, 0x73}},  // Ctrl+Left
      {"\x1B[1;5C", {0, 0x74}},  // Ctrl+Right
      {"\x1B[1;3A", {0, 0x98}},  // Alt+Up
      {"\x1B[1;3D", {0, 0x9B}},  // Alt+Left
      {"\x1B[1;5H", {0, 0x77}},  // Ctrl+Home
      {"\x1B[1;5F", {0, 0x75}},  // Ctrl+End
      // Editing keys.
      {"\x1B[1~", {0, 0x47}},
      {"\x1B[7~", {0, 0x47}},
      {"\x1B[2~", {0, 0x52}},
      {"\x1B[3~", {0, 0x53}},
      {"\x1B[4~", {0, 0x4F}},
      {"\x1B[8~", {0, 0x4F}},
      {"\x1B[5~", {0, 0x49}},
      {"\x1B[6~", {0, 0x51}},
      {"\x1B[5;5~", {0, 0x84}},  // Ctrl+PgUp
      {"\x1B[6;5~", {0, 0x76}},  // Ctrl+PgDn
      {"\x1B[3;5~", {0, 0x93}},  // Ctrl+Del
      {"\x1B[2;3~", {0, 0xA2}},  // Alt+Ins
      {"\x1B[Z", {0, 0x0F}},     // Shift+Tab
      // Keypad in application mode.
      {"\x1BOM", {0x0D, 0x1C}},
      {"\x1BOp", {'0', 0x0B}},
      {"\x1BOk", {'+', 0x0D}},
      // Alt with letters and digits.
      {"\x1B"
       "a",
       {0, 0x1E}},
      {"\x1B"
       "A",
       {0, 0x1E}},
      {"\x1Bq", {0, 0x10}},
      {"\x1Bm", {0, 0x32}},
      {"\x1Bz", {0, 0x2C}},
      {"\x1B"
       "1",
       {0, 0x78}},
      {"\x1B"
       "9",
       {0, 0x80}},
      {"\x1B"
       "0",
       {0, 0x81}},
      // UTF-8 characters of code page 437.
      {"\xC3\xA9", {0x82, 0}},      // é
      {"\xC3\x87", {0x80, 0}},      // Ç
      {"\xC2\xA0", {0xFF, 0}},      // no-break space
      {"\xE2\x94\x80", {0xC4, 0}},  // ─
      {"\xE2\x98\xBA", {0x01, 0}},  // ☺
      {"\xE2\x8C\x82", {0x7F, 0}},  // ⌂
      {"\xCE\xB1", {0xE0, 0}},      // α
  };
  return cases;
}

TEST(KeyDecoderTest, WholeKeys) {
  for (const KeyCase& c : WholeKeys()) {
    for (bool idle : {false, true}) {
      const DecodedKey d = DecodeKey(c.bytes, idle);
      EXPECT_EQ(d.status, DecodedKey::kKey) << Hex(c.bytes) << idle;
      EXPECT_EQ(d.length, c.bytes.size()) << Hex(c.bytes) << idle;
      EXPECT_EQ(d.key, c.key) << Hex(c.bytes) << " gave " << int(d.key.ch)
                              << "/" << int(d.key.scan);
    }
  }
}

TEST(KeyDecoderTest, KeyTakesOnlyItsOwnBytes) {
  for (const KeyCase& c : WholeKeys()) {
    const DecodedKey d = DecodeKey(c.bytes + "x", false);
    EXPECT_EQ(d.status, DecodedKey::kKey) << Hex(c.bytes);
    EXPECT_EQ(d.length, c.bytes.size()) << Hex(c.bytes);
    EXPECT_EQ(d.key, c.key) << Hex(c.bytes);
  }
}

// Every proper beginning of a multi-byte key waits for more while input
// keeps coming.
TEST(KeyDecoderTest, BeginningsWaitForMore) {
  for (const KeyCase& c : WholeKeys()) {
    for (size_t n = 1; n < c.bytes.size(); ++n) {
      const std::string part = c.bytes.substr(0, n);
      EXPECT_EQ(DecodeKey(part, false).status, DecodedKey::kIncomplete)
          << Hex(part) << " of " << Hex(c.bytes);
    }
  }
}

struct OtherCase {
  const char* what;
  std::string bytes;
  bool idle;
  DecodedKey::Status status;
  size_t length;
  BiosKey key;
};

TEST(KeyDecoderTest, TimeoutsDiscardsAndOddities) {
  const OtherCase cases[] = {
      {"lone ESC after the timeout",
       "\x1B",
       true,
       DecodedKey::kKey,
       1,
       {0x1B, 0x01}},
      {"ESC ESC: the first is Esc",
       "\x1B\x1B",
       false,
       DecodedKey::kKey,
       1,
       {0x1B, 0x01}},
      {"ESC O after the timeout is Alt+O",
       "\x1BO",
       true,
       DecodedKey::kKey,
       2,
       {0, 0x18}},
      {"ESC [ after the timeout is Alt+[, discarded",
       "\x1B[",
       true,
       DecodedKey::kDiscard,
       2,
       {}},
      {"unfinished CSI after the timeout",
       "\x1B[1;5",
       true,
       DecodedKey::kDiscard,
       5,
       {}},
      {"unknown CSI final", "\x1B[1;2X", false, DecodedKey::kDiscard, 6, {}},
      {"unknown tilde code", "\x1B[99~", false, DecodedKey::kDiscard, 5, {}},
      {"private parameters", "\x1B[?1;2c", false, DecodedKey::kDiscard, 7, {}},
      {"intermediate byte", "\x1B[1 q", false, DecodedKey::kDiscard, 5, {}},
      {"kitty CSI u", "\x1B[97;5u", false, DecodedKey::kDiscard, 7, {}},
      {"keypad 5 (Begin)", "\x1B[E", false, DecodedKey::kDiscard, 3, {}},
      {"unknown SS3", "\x1BOz", false, DecodedKey::kDiscard, 3, {}},
      {"CSI broken by a control byte",
       "\x1B[1\r",
       false,
       DecodedKey::kDiscard,
       3,
       {}},
      {"ESC O then Enter: Alt+O, Enter stays",
       "\x1BO\r",
       false,
       DecodedKey::kKey,
       2,
       {0, 0x18}},
      {"Alt+punctuation", "\x1B.", false, DecodedKey::kDiscard, 2, {}},
      {"Alt+Enter", "\x1B\r", false, DecodedKey::kDiscard, 2, {}},
      {"Alt+Backspace", "\x1B\x7F", false, DecodedKey::kDiscard, 2, {}},
      {"Alt with a UTF-8 character, whole",
       "\x1B\xC3\xA9",
       false,
       DecodedKey::kDiscard,
       3,
       {}},
      {"UTF-8 outside code page 437",
       "\xE2\x82\xAC",
       false,  // €
       DecodedKey::kDiscard,
       3,
       {}},
      {"four-byte UTF-8 outside code page 437",
       "\xF0\x9F\x98\x80",
       false,
       DecodedKey::kDiscard,
       4,
       {}},
      {"unfinished UTF-8 after the timeout",
       "\xE2\x94",
       true,
       DecodedKey::kDiscard,
       2,
       {}},
      {"lone continuation byte", "\x80x", false, DecodedKey::kDiscard, 1, {}},
      {"overlong form", "\xC0\xAF", false, DecodedKey::kDiscard, 1, {}},
      {"surrogate", "\xED\xA0\x80", false, DecodedKey::kDiscard, 1, {}},
      {"UTF-8 broken by an ASCII byte",
       "\xE2\x94x",
       false,
       DecodedKey::kDiscard,
       2,
       {}},
      {"Latin-1 byte", "\xE9 ", false, DecodedKey::kDiscard, 1, {}},
      {"Linux console sequence with a bad letter",
       "\x1B[[Z",
       false,
       DecodedKey::kDiscard,
       4,
       {}},
  };
  for (const OtherCase& c : cases) {
    const DecodedKey d = DecodeKey(c.bytes, c.idle);
    EXPECT_EQ(d.status, c.status) << c.what;
    EXPECT_EQ(d.length, c.length) << c.what;
    if (c.status == DecodedKey::kKey) {
      EXPECT_EQ(d.key, c.key) << c.what;
    }
  }
}

TEST(KeyDecoderTest, EndlessSequenceIsCutOff) {
  const std::string endless = "\x1B[" + std::string(100, '1');
  const DecodedKey d = DecodeKey(endless, false);
  EXPECT_EQ(d.status, DecodedKey::kDiscard);
  EXPECT_GT(d.length, 2u);
  EXPECT_LE(d.length, 40u);
}

// The way the keyboard drives the decoder: bytes arrive in reads of any
// size; keys are taken while they are whole; at the end the input goes
// idle. Each chunking must give the same keys.
std::vector<BiosKey> Drive(const std::vector<std::string>& reads) {
  std::vector<BiosKey> keys;
  std::string pending;
  auto drain = [&](bool idle) {
    while (!pending.empty()) {
      const DecodedKey d = DecodeKey(pending, idle);
      if (d.status == DecodedKey::kIncomplete) return;
      if (d.status == DecodedKey::kKey) keys.push_back(d.key);
      pending.erase(0, d.length);
    }
  };
  for (const std::string& read : reads) {
    pending += read;
    drain(false);
  }
  drain(true);
  return keys;
}

TEST(KeyDecoderTest, SplitReadsDecodeAlike) {
  const std::string stream =
      "a\x1B[1;5C\x1BOP\xE2\x94\x80\x1B[24;3~\x1B"
      "b\x1B[99~\r\x1B";
  const std::vector<BiosKey> expected = {
      {'a', 0x1E}, {0, 0x74}, {0, 0x3B},    {0xC4, 0},
      {0, 0x8C},   {0, 0x30}, {0x0D, 0x1C}, {0x1B, 0x01},
  };
  EXPECT_EQ(Drive({stream}), expected);
  // Byte by byte.
  std::vector<std::string> singles;
  for (char c : stream) singles.push_back(std::string(1, c));
  EXPECT_EQ(Drive(singles), expected);
  // Every split into two reads.
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    EXPECT_EQ(Drive({stream.substr(0, cut), stream.substr(cut)}), expected)
        << "cut at " << cut;
  }
}

}  // namespace
}  // namespace trovane::posix
