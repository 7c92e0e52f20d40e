#include "console/console.h"

#include <algorithm>

#include "base/failure.h"
#include "console/control_bytes.h"

namespace trovane {

namespace {

// An item longer than this never fits, however wide the screen.
constexpr size_t kLongestFittingItem = 255;

// Attribute byte layout of the PC colour text modes: bits 0-3 foreground,
// bits 4-6 background, bit 7 blink.
constexpr uint8_t kBlinkBit = 0x80;

// Control bytes with an action of their own on the screen or in the
// redirected stream.
using control::kBell;
using control::kCursorDown;
using control::kCursorLeft;
using control::kCursorRight;
using control::kCursorUp;
using control::kFormFeed;
using control::kHome;
using control::kLineFeed;
using control::kNul;
using control::kReturn;
using control::kTab;

// Character codes that the key poll drops: FDh, and E0h and F0h, the
// markers that the enhanced keyboard's BIOS puts in the character code of
// the keys it added.
constexpr uint8_t kDroppedCharFD = 0xFD;
constexpr uint8_t kDroppedCharE0 = 0xE0;
constexpr uint8_t kDroppedCharF0 = 0xF0;

// A tab stop is a column one more than a multiple of 8.
bool AtTabStop(int column) {
  return (column - 1) % 8 == 0;
}

}  // namespace

Console::Console(Platform& platform) : platform_(platform) {}

void Console::SettleFlags() {
  stdin_is_console_ = platform_.system.StdinIsConsole();
  stdout_is_console_ = platform_.system.StdoutIsConsole();
}

int Console::Width() const {
  return platform_.screen.Width();
}
int Console::Height() const {
  return platform_.screen.Height();
}
int Console::WindowBottom() const {
  return std::max(1, Height() - 1);
}

void Console::HideScreenCursor() {
  if (cursor_hidden_) return;
  platform_.screen.HideCursor();
  cursor_hidden_ = true;
}

void Console::SetColours(int foreground, int background) {
  uint8_t attribute =
      static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15));
  if (foreground >= 16) attribute |= kBlinkBit;
  attribute_ = attribute;
}

void Console::ClearScreen() {
  HideScreenCursor();
  platform_.screen.Fill(1, Height(), attribute_);
  row_ = 1;
  column_ = 1;
  teletype_synced_ = false;
}

void Console::WriteItem(const Text& text) {
  if (text.empty()) return;
  int position = stdout_is_console_ ? column_ : output_column_;
  // Free room is counted in bytes, not in columns: a TAB counts as one.
  long room = static_cast<long>(Width()) - (position - 1);
  bool fits = text.size() <= kLongestFittingItem &&
              static_cast<long>(text.size()) <= room;
  if (!fits && position > 1) EndLine();
  if (stdout_is_console_) {
    HideScreenCursor();
    for (char c : text) PutByte(static_cast<uint8_t>(c));
    teletype_synced_ = false;
  } else {
    for (char c : text) StreamByte(static_cast<uint8_t>(c));
  }
}

void Console::WriteItemLine(const Text& text) {
  WriteItem(text);
  EndLine();
}

void Console::EndLine() {
  if (stdout_is_console_) {
    HideScreenCursor();
    ScreenEndLine();
    teletype_synced_ = false;
  } else {
    StreamEndLine();
  }
}

void Console::ScreenEndLine() {
  column_ = 1;
  if (row_ < WindowBottom()) {
    ++row_;
  } else {
    platform_.screen.ScrollUp(1, WindowBottom(), attribute_);
  }
}

void Console::PutGlyph(uint8_t byte) {
  if (column_ > Width()) ScreenEndLine();
  platform_.screen.Put(row_, column_, Cell{byte, attribute_});
  ++column_;
}

void Console::PutByte(uint8_t byte) {
  const int width = Width();
  switch (byte) {
    case kBell: platform_.screen.Beep(); return;
    case kTab:
      // At least one space, then on to the next tab stop or the pending
      // column, whichever comes first.
      do {
        PutGlyph(' ');
      } while (!AtTabStop(column_) && column_ <= width);
      return;
    case kLineFeed:
    case kReturn: ScreenEndLine(); return;
    case kHome:
      row_ = 1;
      column_ = 1;
      return;
    case kFormFeed:
      platform_.screen.Fill(1, WindowBottom(), attribute_);
      row_ = 1;
      column_ = 1;
      return;
    case kCursorRight:
      if (column_ < width) {
        ++column_;
      } else if (row_ < WindowBottom()) {
        ++row_;
        column_ = 1;
      } else {
        column_ = width;
      }
      return;
    case kCursorLeft:
      if (column_ > width) {
        column_ = width;
      } else if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        --row_;
        column_ = width;
      }
      return;
    case kCursorUp:
      if (row_ > 1) --row_;
      return;
    case kCursorDown:
      if (row_ < WindowBottom()) ++row_;
      return;
    default:
      // 00h-06h, 08h, 0Eh-1Bh and 20h-FFh show as their glyphs.
      PutGlyph(byte);
      return;
  }
}

void Console::Emit(const char* bytes, size_t n) {
  // Only an operation longer than the buffer goes out in pieces.
  for (size_t taken = 0; taken < n;) {
    if (stream_.full()) FlushStream();
    taken += stream_.Append(bytes + taken, n - taken);
  }
}

void Console::FlushStream() {
  if (stream_.empty()) return;
  if (output_failure_.ok()) {
    output_failure_ =
        platform_.system.WriteStdout(stream_.data(), stream_.size());
  }
  stream_.clear();
}

void Console::StreamEndLine() {
  Emit("\r\n", 2);
  output_column_ = 1;
}

void Console::StreamByte(uint8_t byte) {
  switch (byte) {
    case kNul: return;  // dropped, and not counted
    case kLineFeed:
    case kReturn: StreamEndLine(); return;
    case kHome:
    case kFormFeed: {
      char c = static_cast<char>(byte);
      Emit(&c, 1);
      output_column_ = 1;
      return;
    }
    case kTab: {
      char c = static_cast<char>(byte);
      Emit(&c, 1);
      // One more than the smallest multiple of 8 above the count.
      output_column_ = (output_column_ / 8 + 1) * 8 + 1;
      return;
    }
    default: {
      char c = static_cast<char>(byte);
      Emit(&c, 1);
      ++output_column_;
      return;
    }
  }
}

Text Console::PollKey() {
  // What was written reaches its reader before the program waits.
  Present();
  if (!stdin_is_console_) {
    int byte = platform_.system.ReadStdin();
    if (byte < 0) RaiseEndOfInput();
    return Text(1, static_cast<char>(byte));
  }
  if (!platform_.keyboard.KeyWaiting()) return Text();
  BiosKey key = platform_.keyboard.TakeKey();
  if (key.ch != 0) {
    if (key.ch == kDroppedCharFD || key.ch == kDroppedCharE0 ||
        key.ch == kDroppedCharF0) {
      return Text();
    }
    return Text(1, static_cast<char>(key.ch));
  }
  // Neither a character code nor a scan code (Ctrl+Break's empty key).
  if (key.scan == 0) return Text();
  Text two(1, '\0');
  two.push_back(static_cast<char>(key.scan));
  return two;
}

void Console::Present() {
  FlushStream();
  platform_.screen.Present();
}

void Console::Restore() {
  // A PC never shows its cursor in the pending column: the BIOS has already
  // moved it on to the start of the next row (scrolling the screen on the
  // last one), so the shell's next output starts below what was drawn
  // instead of overwriting the last character of the row.
  if (column_ > Width()) {
    column_ = 1;
    if (row_ < Height()) {
      ++row_;
    } else {
      platform_.screen.ScrollUp(1, Height(),
                                platform_.screen.Get(row_, Width()).attr);
    }
    teletype_synced_ = false;
  }
  platform_.screen.ShowCursor();
  platform_.screen.PlaceCursor(row_, column_);
  Present();
}

}  // namespace trovane
