#include "platform/posix/posix_screen.h"

#include <algorithm>

#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"

namespace trovane::posix {

namespace {

// Escape sequences of ECMA-48 and the DEC private modes (xterm's
// ctlseqs): CUP places the cursor, SGR sets colours, DECTCEM (?25) shows
// or hides the cursor, BEL rings.
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetColours[] = "\x1b[0m";
constexpr char kBell[] = "\a";

// A terminal cannot be wider or taller than this for us; larger reports
// are taken as garbage and the PC's 80 by 25 used.
constexpr int kLargestSide = 1000;

void AppendNumber(int value, std::string& out) {
  out += std::to_string(value);
}

void AppendCursorMove(int row, int col, std::string& out) {
  out += "\x1b[";
  AppendNumber(row, out);
  out += ';';
  AppendNumber(col, out);
  out += 'H';
}

// PC colour numbers run blue 1, green 2, red 4; ANSI's run red 1, green 2,
// blue 4. Swapping bits 0 and 2 turns one into the other (PC 1 blue is
// ANSI 4, PC 4 red is ANSI 1, PC 6 brown is ANSI 3 yellow).
int AnsiColour(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

}  // namespace

std::string SgrForAttribute(uint8_t attr) {
  // Attribute byte: bits 0-3 foreground (8-15 bright), bits 4-6
  // background, bit 7 blink. Bright foregrounds are SGR 90-97, normal
  // ones 30-37, backgrounds 40-47, blink SGR 5.
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  std::string sgr = "0;";
  AppendNumber((foreground < 8 ? 30 : 90) + AnsiColour(foreground & 7), sgr);
  sgr += ';';
  AppendNumber(40 + AnsiColour(background), sgr);
  if (attr & 0x80) sgr += ";5";
  return sgr;
}

PosixScreen::PosixScreen(PosixTerminal& terminal)
    : terminal_(terminal), width_(80), height_(25) {
  if (terminal.present() && terminal.width() <= kLargestSide &&
      terminal.height() <= kLargestSide) {
    width_ = terminal.width();
    height_ = terminal.height();
  }
  const size_t count = static_cast<size_t>(width_) * height_;
  cells_.assign(count, Cell{});
  touched_.assign(count, false);
  sent_.assign(count, Sent{});
}

bool PosixScreen::Inside(int row, int col) const {
  return row >= 1 && row <= height_ && col >= 1 && col <= width_;
}

size_t PosixScreen::Index(int row, int col) const {
  return static_cast<size_t>(row - 1) * width_ + (col - 1);
}

void PosixScreen::Put(int row, int col, Cell cell) {
  if (!Inside(row, col)) return;
  const size_t i = Index(row, col);
  cells_[i] = cell;
  Touch(i);
}

Cell PosixScreen::Get(int row, int col) {
  if (!Inside(row, col)) return Cell{};
  return cells_[Index(row, col)];
}

void PosixScreen::ScrollUp(int top, int bottom, uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, height_);
  for (int row = top; row < bottom; ++row) {
    for (int col = 1; col <= width_; ++col) {
      Put(row, col, cells_[Index(row + 1, col)]);
    }
  }
  if (bottom >= top) {
    for (int col = 1; col <= width_; ++col) Put(bottom, col, Cell{0x20, attr});
  }
}

void PosixScreen::Fill(int top, int bottom, uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, height_);
  for (int row = top; row <= bottom; ++row) {
    for (int col = 1; col <= width_; ++col) Put(row, col, Cell{0x20, attr});
  }
}

void PosixScreen::PlaceCursor(int row, int col) {
  cursor_row_ = std::clamp(row, 1, height_);
  cursor_col_ = std::clamp(col, 1, width_);
  cursor_placed_ = false;
}

void PosixScreen::Beep() {
  terminal_.Write(kBell);
}

std::string PosixScreen::Render() const {
  std::string out;
  if (!cursor_visible_ && shown_visible_ != 0) out += kHideCursor;
  int at_row = -1;
  int at_col = -1;
  int colours = -1;  // attribute of the SGR in force, -1 not yet set
  bool drew = false;
  for (size_t i = 0; any_touched_ && i < cells_.size(); ++i) {
    if (!touched_[i]) continue;
    const Cell cell = cells_[i];
    if (sent_[i].known && sent_[i].cell == cell) continue;
    const int row = static_cast<int>(i / width_) + 1;
    const int col = static_cast<int>(i % width_) + 1;
    if (row != at_row || col != at_col) AppendCursorMove(row, col, out);
    if (cell.attr != colours) {
      out += "\x1b[";
      out += SgrForAttribute(cell.attr);
      out += 'm';
      colours = cell.attr;
    }
    const char32_t glyph = Cp437ToUnicode(cell.ch);
    AppendUtf8(glyph, out);
    drew = true;
    at_row = row;
    at_col = col + 1;
    // After the last column the terminal waits to wrap; and a glyph
    // beyond ASCII may be drawn wider by a terminal with East Asian
    // widths. Either way the next cell is placed afresh.
    if (at_col > width_ || glyph >= 0x80) at_row = -1;
  }
  if (colours >= 0) out += kResetColours;
  if (cursor_visible_) {
    if (drew || !cursor_placed_ || shown_visible_ != 1) {
      AppendCursorMove(cursor_row_, cursor_col_, out);
    }
    if (shown_visible_ != 1) out += kShowCursor;
  }
  return out;
}

void PosixScreen::Commit() {
  for (size_t i = 0; any_touched_ && i < cells_.size(); ++i) {
    if (!touched_[i]) continue;
    sent_[i] = Sent{cells_[i], true};
    touched_[i] = false;
  }
  any_touched_ = false;
  shown_visible_ = cursor_visible_ ? 1 : 0;
  cursor_placed_ = true;
}

void PosixScreen::Present() {
  if (!terminal_.present()) return;
  const std::string out = Render();
  Commit();
  if (out.empty()) return;
  // Marked hidden before the bytes go out and shown only after, so that a
  // signal in between shows the cursor rather than leaving it hidden.
  if (!cursor_visible_) terminal_.NoteCursorHidden(true);
  terminal_.Write(out);
  if (cursor_visible_) terminal_.NoteCursorHidden(false);
}

}  // namespace trovane::posix
