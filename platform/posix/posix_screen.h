// The PC colour text screen on a terminal. The cells live in a grid here;
// Present sends the cells that changed since the last one, as cursor moves,
// SGR colours and glyphs, in one write. The first Present after a clear
// draws every cell. No alternate screen is used: what the program drew
// stays on the terminal after it ends, as on the PC.
//
// The program sees the PC's 80 by 25 screen whatever the terminal's size:
// on a larger terminal it is the top left 80 by 25 (a full clear blanks
// the whole terminal, so nothing of the shell's output stays beside it);
// on a smaller one only the part of the picture that fits is drawn, and
// nothing is ever sent that would make the terminal wrap or scroll.
// Glyphs go out in UTF-8, or as ASCII stand-ins when the locale's
// character set is not UTF-8. A terminal that cannot place a cursor
// (TERM=dumb) gets no escape sequences at all: the rows go out as plain
// lines, printed once each, as a teletype would show them.
//
// The cursor, once shown again at the end, stands where the picture puts
// it; when that is below the terminal's last row (the usage screen's end on
// a terminal of fewer than 17 rows), the terminal is scrolled up one row
// and the cursor put on the clean row this gives, so that what
// the shell writes next never lands on the picture's last visible row.
//
// Without a terminal the grid is 80 by 25 and Present sends nothing.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_SCREEN_H_
#define TROVANE_PLATFORM_POSIX_POSIX_SCREEN_H_

#include <string>
#include <vector>

#include "platform/pc/cell_grid.h"
#include "platform/platform.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_style.h"

namespace trovane::posix {

class PosixScreen : public Screen {
 public:
  // The size is the terminal's at start; the terminal must outlive this.
  explicit PosixScreen(PosixTerminal& terminal,
                       TerminalStyle style = TerminalStyle{});

  // The PC's 80 by 25, which the program's screens and its rules for the
  // pending column are laid out for.
  int Width() override { return kPcWidth; }
  int Height() override { return kPcHeight; }
  // Cells outside the grid are ignored (Put) or blank (Get).
  void Put(int row, int col, Cell cell) override;
  Cell Get(int row, int col) override;
  void ScrollUp(int top, int bottom, uint8_t attr) override;
  // A fill down to the PC screen's last row blanks the terminal's rows
  // below it as well.
  void Fill(int top, int bottom, uint8_t attr) override;
  void HideCursor() override { cursor_visible_ = false; }
  void ShowCursor() override { cursor_visible_ = true; }
  void PlaceCursor(int row, int col) override;
  // BEL, at once.
  void Beep() override;
  void Present() override;

  // What Present would send now; for tests.
  std::string PendingOutput() const {
    After after;
    return Render(&after);
  }

 private:
  // A cell as last sent to the terminal; `known` false until then.
  struct Sent {
    Cell cell;
    bool known = false;
  };
  // Where the terminal's cursor stands after what was sent; row 0 when
  // that is not known (at start, after the last column's glyph).
  struct Place {
    int row = 0;
    int col = 0;
  };
  // A terminal without cursor addressing prints rows as lines: `line` is
  // the row its printing position is on, `printed` what of that row has
  // gone out so far, `broken` that the line must be ended before anything
  // else is printed (its row was cleared or scrolled away).
  struct Teletype {
    int line = 1;
    std::string printed;
    bool broken = false;
  };
  // What Render works out besides the bytes: recorded by Commit.
  struct After {
    Place place;
    Teletype teletype;
    bool moved_on = false;
  };
  bool Visible(int row, int col) const;
  void Touch(size_t index) {
    touched_[index] = true;
    any_touched_ = true;
  }
  void TouchRows(CellGrid::Rows rows);
  void AppendGlyph(uint8_t ch, std::string& out) const;
  // The bytes that bring the terminal to the grid and cursor.
  std::string Render(After* after) const;
  std::string RenderLines(After* after) const;
  // A row as a plain line: its glyphs up to `last_col`, trailing blanks
  // dropped.
  std::string LineText(int row, int last_col) const;
  // Records that those bytes went out.
  void Commit(const After& after);

  PosixTerminal& terminal_;
  TerminalStyle style_;
  // The part of the grid the terminal shows.
  int visible_width_;
  int visible_height_;
  // The grid: the PC's 80 by 25, or the terminal where it is larger.
  CellGrid grid_;
  // Cells written since the last Present; only these can differ.
  std::vector<bool> touched_;
  bool any_touched_ = false;
  std::vector<Sent> sent_;
  bool cursor_visible_ = true;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  // The terminal's cursor as last sent: visibility not yet known at start.
  int shown_visible_ = -1;
  Place place_;
  Teletype teletype_;
  // The cursor was placed below the terminal's last row and the terminal
  // scrolled up one row for it, once, so that it stands on a clean row.
  bool moved_on_ = false;
};

// The SGR parameters for a PC attribute byte: "0;fg;bg" and ";5" for the
// blink bit, with the PC colours in ANSI order.
std::string SgrForAttribute(uint8_t attr);

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_POSIX_SCREEN_H_
