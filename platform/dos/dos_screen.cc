#include "platform/dos/dos_screen.h"

#include "platform/dos/dos_calls.h"

namespace trovane::dos {
namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kPageStart = 0x004E;  // offset of the page in video memory
constexpr uint16_t kLastRow = 0x0084;    // rows - 1, on EGA and later
constexpr uint8_t kMonochromeMode = 7;
// Bit 5 of the start line turns the cursor off.
constexpr uint16_t kHiddenShape = 0x2000;

}  // namespace

DosScreen::DosScreen() {
  Registers mode;
  mode.ax = 0x0F00;
  VideoBios(mode);
  segment_ = mode.al() == kMonochromeMode ? 0xB000 : 0xB800;
  width_ = mode.ah() != 0 ? mode.ah() : kPcWidth;
  page_ = static_cast<uint8_t>(mode.bx >> 8);
  page_offset_ = PeekWord(kBiosData, kPageStart);
  uint8_t last_row = PeekByte(kBiosData, kLastRow);
  // Before the EGA the byte is not kept, and the screen has 25 rows.
  height_ = (last_row >= 24 && last_row < 60) ? last_row + 1 : 25;
  Registers cursor;
  cursor.ax = 0x0300;
  cursor.bx = static_cast<uint16_t>(page_ << 8);
  VideoBios(cursor);
  start_shape_ = cursor.cx;
}

uint16_t DosScreen::CellOffset(int row, int col) const {
  return static_cast<uint16_t>(page_offset_ +
                               ((row - 1) * width_ + (col - 1)) * 2);
}

void DosScreen::Put(int row, int col, Cell cell) {
  PokeWord(segment_, CellOffset(row, col),
           static_cast<uint16_t>(cell.ch | cell.attr << 8));
}

Cell DosScreen::Get(int row, int col) {
  uint16_t word = PeekWord(segment_, CellOffset(row, col));
  return Cell{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
}

void DosScreen::ScrollWindow(int top, int bottom, uint8_t attr, uint8_t rows) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x0600 | rows);
  r.bx = static_cast<uint16_t>(attr << 8);
  r.cx = static_cast<uint16_t>((top - 1) << 8);
  r.dx = static_cast<uint16_t>((bottom - 1) << 8 | (width_ - 1));
  VideoBios(r);
}

void DosScreen::ScrollUp(int top, int bottom, uint8_t attr) {
  ScrollWindow(top, bottom, attr, 1);
}

void DosScreen::Fill(int top, int bottom, uint8_t attr) {
  // AL = 0 blanks the whole window.
  ScrollWindow(top, bottom, attr, 0);
}

void DosScreen::HideCursor() {
  Registers r;
  r.ax = 0x0100;
  r.cx = kHiddenShape;
  VideoBios(r);
  hidden_ = true;
}

void DosScreen::ShowCursor() {
  Registers r;
  r.ax = 0x0100;
  r.cx = start_shape_;
  VideoBios(r);
  hidden_ = false;
}

void DosScreen::PlaceCursor(int row, int col) {
  Registers r;
  r.ax = 0x0200;
  r.bx = static_cast<uint16_t>(page_ << 8);
  r.dx = static_cast<uint16_t>((row - 1) << 8 | (col - 1));
  VideoBios(r);
}

void DosScreen::Beep() {
  // The BIOS teletype sounds BEL without moving the cursor or touching a
  // cell.
  Registers r;
  r.ax = 0x0E07;
  r.bx = static_cast<uint16_t>(page_ << 8);
  VideoBios(r);
}

void DosScreen::Restore() {
  if (hidden_) ShowCursor();
}

}  // namespace trovane::dos
