#include "platform/posix/posix_screen.h"

#include <algorithm>

#include "platform/pc/ascii_stand_ins.h"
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
// A plain line's end, whatever the terminal's output processing.
constexpr char kLineEnd[] = "\r\n";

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

PosixScreen::PosixScreen(PosixTerminal& terminal, TerminalStyle style)
    : terminal_(terminal),
      style_(style),
      visible_width_(kPcWidth),
      visible_height_(kPcHeight) {
  if (terminal.present() && terminal.width() <= kLargestSide &&
      terminal.height() <= kLargestSide) {
    visible_width_ = terminal.width();
    visible_height_ = terminal.height();
  }
  // A smaller terminal still gets the PC's picture, of which it shows what
  // fits: the program lays its screens out for 80 by 25. A larger one
  // keeps all its cells here, so that a clear can blank them.
  grid_ = CellGrid(std::max(visible_width_, kPcWidth),
                   std::max(visible_height_, kPcHeight));
  touched_.assign(grid_.cells().size(), false);
  // What was sent is kept from the first Present on: a run without a
  // terminal never sends anything.
}

bool PosixScreen::Visible(int row, int col) const {
  return row >= 1 && row <= visible_height_ && col >= 1 &&
         col <= visible_width_;
}

void PosixScreen::TouchRows(CellGrid::Rows rows) {
  if (rows.first > rows.last) return;
  std::fill(touched_.begin() + grid_.Index(rows.first, 1),
            touched_.begin() + grid_.Index(rows.last, grid_.width()) + 1, true);
  any_touched_ = true;
}

void PosixScreen::Put(int row, int col, Cell cell) {
  if (grid_.Put(row, col, cell)) Touch(grid_.Index(row, col));
}

Cell PosixScreen::Get(int row, int col) {
  return grid_.Get(row, col);
}

void PosixScreen::ScrollUp(int top, int bottom, uint8_t attr) {
  const CellGrid::Rows rows = grid_.ScrollUp(top, bottom, attr);
  TouchRows(rows);
  // The line being printed moves up with its row; at the top it is gone.
  Teletype& t = teletype_;
  if (t.line >= rows.first && t.line <= rows.last) {
    if (t.line > rows.first) {
      --t.line;
    } else if (!t.printed.empty()) {
      t.broken = true;
      t.printed.clear();
    }
  }
}

void PosixScreen::Fill(int top, int bottom, uint8_t attr) {
  const CellGrid::Rows rows = grid_.Fill(top, bottom, attr);
  TouchRows(rows);
  // What is written into the blanked rows from now on is new: it is
  // printed on lines of its own, from the first of them.
  Teletype& t = teletype_;
  if (t.line >= rows.first && t.line <= rows.last) {
    if (!t.printed.empty()) t.broken = true;
    t.printed.clear();
    t.line = rows.first;
  }
}

void PosixScreen::PlaceCursor(int row, int col) {
  cursor_row_ = std::clamp(row, 1, grid_.height());
  cursor_col_ = std::clamp(col, 1, grid_.width());
}

void PosixScreen::Beep() {
  terminal_.Write(kBell);
}

void PosixScreen::AppendGlyph(uint8_t ch, std::string& out) const {
  if (style_.utf8) {
    AppendUtf8(Cp437ToUnicode(ch), out);
  } else {
    out += AsciiStandIn(ch);
  }
}

std::string PosixScreen::Render(After* after) const {
  if (!style_.addressable) return RenderLines(after);
  std::string out;
  Place at = place_;
  if (!cursor_visible_ && shown_visible_ != 0) out += kHideCursor;
  int colours = -1;  // attribute of the SGR in force, -1 not yet set
  for (size_t i = 0; any_touched_ && i < grid_.cells().size(); ++i) {
    if (!touched_[i]) continue;
    const Cell cell = grid_.cells()[i];
    if (!sent_.empty() && sent_[i].known && sent_[i].cell == cell) continue;
    const int row = static_cast<int>(i / grid_.width()) + 1;
    const int col = static_cast<int>(i % grid_.width()) + 1;
    // Beyond the terminal's edge: drawing there would wrap or scroll it.
    if (!Visible(row, col)) continue;
    if (row != at.row || col != at.col) AppendCursorMove(row, col, out);
    if (cell.attr != colours) {
      out += "\x1b[";
      out += SgrForAttribute(cell.attr);
      out += 'm';
      colours = cell.attr;
    }
    AppendGlyph(cell.ch, out);
    // Every glyph of code page 437 takes one column, so the terminal's
    // cursor is on the next cell; after the last column it waits to wrap,
    // and the next cell is placed afresh.
    at = col < visible_width_ ? Place{row, col + 1} : Place{};
  }
  if (colours >= 0) out += kResetColours;
  bool moved_on = moved_on_;
  if (cursor_visible_ && cursor_row_ > visible_height_ && !moved_on) {
    // A line feed on the last row scrolls the terminal up one row and
    // leaves the cursor on a clean one (in the terminal's own colours, as
    // they were reset above).
    AppendCursorMove(visible_height_, 1, out);
    out += kLineEnd;
    at = Place{visible_height_, 1};
    moved_on = true;
  }
  if (cursor_visible_) {
    const int row = std::min(cursor_row_, visible_height_);
    const int col = std::min(cursor_col_, visible_width_);
    if (row != at.row || col != at.col) {
      AppendCursorMove(row, col, out);
      at = Place{row, col};
    }
    if (shown_visible_ != 1) out += kShowCursor;
  }
  after->place = at;
  after->teletype = teletype_;
  after->moved_on = moved_on;
  return out;
}

std::string PosixScreen::LineText(int row, int last_col) const {
  last_col = std::min(last_col, visible_width_);
  int end = 0;
  for (int col = 1; col <= last_col; ++col) {
    const uint8_t ch = grid_.cells()[grid_.Index(row, col)].ch;
    if (ch != 0x20 && ch != 0x00) end = col;
  }
  std::string text;
  for (int col = 1; col <= end; ++col) {
    AppendGlyph(grid_.cells()[grid_.Index(row, col)].ch, text);
  }
  return text;
}

std::string PosixScreen::RenderLines(After* after) const {
  // Printed up to the cursor when it shows (the end of the run), else up
  // to the last row that holds anything; the last one stays open, as more
  // may be written on it.
  Teletype t = teletype_;
  int last_row = 0;
  int last_col = grid_.width();
  if (cursor_visible_) {
    last_row = cursor_row_;
    last_col = cursor_col_ - 1;
  } else {
    for (int row = grid_.height(); row >= t.line && last_row == 0; --row) {
      if (!LineText(row, grid_.width()).empty()) last_row = row;
    }
  }
  if (last_row < t.line) {
    last_row = t.line;
    last_col = grid_.width();
  }
  std::string out;
  for (int row = t.line; row <= last_row; ++row) {
    const std::string text =
        LineText(row, row == last_row ? last_col : grid_.width());
    if (t.broken) {
      out += kLineEnd;
      t.broken = false;
      t.printed.clear();
    }
    if (text.compare(0, t.printed.size(), t.printed) == 0) {
      out.append(text, t.printed.size());
    } else {
      // Changed after it was printed: a teletype cannot go back, so the
      // row is printed again on a line of its own.
      out += kLineEnd;
      out += text;
    }
    t.printed = text;
    if (row < last_row) {
      out += kLineEnd;
      t.printed.clear();
      t.line = row + 1;
    }
  }
  after->place = place_;
  after->teletype = t;
  after->moved_on = moved_on_;
  return out;
}

void PosixScreen::Commit(const After& after) {
  if (sent_.empty()) sent_.assign(grid_.cells().size(), Sent{});
  for (size_t i = 0; any_touched_ && i < grid_.cells().size(); ++i) {
    if (!touched_[i]) continue;
    sent_[i] = Sent{grid_.cells()[i], true};
    touched_[i] = false;
  }
  any_touched_ = false;
  shown_visible_ = cursor_visible_ ? 1 : 0;
  place_ = after.place;
  teletype_ = after.teletype;
  moved_on_ = after.moved_on;
}

void PosixScreen::Present() {
  if (!terminal_.present()) return;
  After after;
  const std::string out = Render(&after);
  Commit(after);
  if (out.empty()) return;
  // Marked hidden before the bytes go out and shown only after, so that a
  // signal in between shows the cursor rather than leaving it hidden. A
  // terminal that gets plain lines is never sent a cursor control.
  const bool controls = style_.addressable;
  if (controls && !cursor_visible_) terminal_.NoteCursorHidden(true);
  terminal_.Write(out);
  if (controls && cursor_visible_) terminal_.NoteCursorHidden(false);
}

}  // namespace trovane::posix
