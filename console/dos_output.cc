// DOS standard output shown on the console screen: the failure report and
// its prompt are written through the operating system's character output,
// which the video BIOS puts on the screen by teletype rules independent of
// the console's own item rules.
#include <algorithm>

#include "console/console.h"
#include "console/control_bytes.h"

namespace trovane {

namespace {

// BIOS teletype output (INT 10h AH=0Eh) acts on BEL, BS, LF and CR only.
using control::kBackspace;
using control::kBell;
using control::kLineFeed;
using control::kReturn;

}  // namespace

void Console::WriteStandardOutput(const Text& bytes) {
  System& system = platform_.system;
  if (system.HasCharacterOutput()) {
    // Through DOS itself: handle 1 takes the bytes, redirected or not, and
    // on the screen the BIOS teletype puts them at its cursor, which starts
    // at the logical cursor and then moves by itself. (In the pending
    // column it can only stand on the row's last cell; every text of the
    // report starts with its line end or at column 1.)
    FlushStream();
    if (stdout_is_console_ && !teletype_synced_) {
      SyncTeletype();
      platform_.screen.PlaceCursor(teletype_row_,
                                   std::min(teletype_column_, Width()));
    }
    system.CharacterOutput(bytes.data(), bytes.size());
    return;
  }
  if (!stdout_is_console_) {
    Emit(bytes.data(), bytes.size());
    FlushStream();
    return;
  }
  SyncTeletype();
  for (char c : bytes) TeletypeByte(static_cast<uint8_t>(c));
  platform_.screen.Present();
}

void Console::TeletypeLineFeed() {
  if (teletype_row_ < Height()) {
    ++teletype_row_;
  } else {
    // The video BIOS scrolls the whole screen and gives the new bottom row
    // the attribute found at the output position.
    uint8_t attr =
        platform_.screen.Get(teletype_row_, std::min(teletype_column_, Width()))
            .attr;
    platform_.screen.ScrollUp(1, Height(), attr);
  }
}

void Console::TeletypeByte(uint8_t byte) {
  const int width = Width();
  switch (byte) {
    case kReturn: teletype_column_ = 1; return;
    case kLineFeed: TeletypeLineFeed(); return;
    case kBell: platform_.screen.Beep(); return;
    case kBackspace:
      if (teletype_column_ > width) teletype_column_ = width;
      if (teletype_column_ > 1) --teletype_column_;
      return;
    default: break;
  }
  // Only the start may find the position in the console's pending column.
  if (teletype_column_ > width) {
    teletype_column_ = 1;
    TeletypeLineFeed();
  }
  Cell cell = platform_.screen.Get(teletype_row_, teletype_column_);
  cell.ch = byte;
  platform_.screen.Put(teletype_row_, teletype_column_, cell);
  if (++teletype_column_ > width) {
    teletype_column_ = 1;
    TeletypeLineFeed();
  }
}

void Console::SyncTeletype() {
  if (teletype_synced_) return;
  teletype_row_ = row_;
  teletype_column_ = column_;
  teletype_synced_ = true;
}

void Console::MoveCursorForLineEnd() {
  // The DOS output position stays where it is, whichever comes first.
  SyncTeletype();
  column_ = 1;
  if (row_ < WindowBottom()) ++row_;
}

void Console::PlaceScreenLine() {
  // On the screen the report has placed DOS's cursor, which has followed
  // DOS's output since.
  if (stdout_is_console_ && teletype_synced_) return;
  platform_.screen.PlaceCursor(row_, std::min(column_, Width()));
}

void Console::MoveCursorForScreenLine(size_t columns) {
  SyncTeletype();
  const size_t start = static_cast<size_t>(std::min(column_, Width())) - 1;
  const size_t rows = (start + columns) / static_cast<size_t>(Width()) + 1;
  column_ = 1;
  for (size_t i = 0; i < rows && row_ < WindowBottom(); ++i) ++row_;
}

}  // namespace trovane
