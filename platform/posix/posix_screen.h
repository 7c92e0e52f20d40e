// The PC colour text screen on a terminal. The cells live in a grid here;
// Present sends the cells that changed since the last one, as cursor moves,
// SGR colours and UTF-8 glyphs, in one write. The first Present after a
// clear draws every cell. No alternate screen is used: what the program
// drew stays on the terminal after it ends, as on the PC.
//
// Without a terminal the grid is 80 by 25 and Present sends nothing.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_SCREEN_H_
#define TROVANE_PLATFORM_POSIX_POSIX_SCREEN_H_

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace trovane::posix {

class PosixScreen : public Screen {
 public:
  // The size is the terminal's at start; the terminal must outlive this.
  explicit PosixScreen(PosixTerminal& terminal);

  int Width() override { return width_; }
  int Height() override { return height_; }
  // Cells outside the screen are ignored (Put) or blank (Get).
  void Put(int row, int col, Cell cell) override;
  Cell Get(int row, int col) override;
  void ScrollUp(int top, int bottom, uint8_t attr) override;
  void Fill(int top, int bottom, uint8_t attr) override;
  void HideCursor() override { cursor_visible_ = false; }
  void ShowCursor() override { cursor_visible_ = true; }
  void PlaceCursor(int row, int col) override;
  // BEL, at once.
  void Beep() override;
  void Present() override;

  // What Present would send now; for tests.
  std::string PendingOutput() const { return Render(); }

 private:
  // A cell as last sent to the terminal; `known` false until then.
  struct Sent {
    Cell cell;
    bool known = false;
  };
  bool Inside(int row, int col) const;
  size_t Index(int row, int col) const;
  void Touch(size_t index) {
    touched_[index] = true;
    any_touched_ = true;
  }
  // The bytes that bring the terminal to the grid and cursor.
  std::string Render() const;
  // Records that those bytes went out.
  void Commit();

  PosixTerminal& terminal_;
  int width_;
  int height_;
  std::vector<Cell> cells_;
  // Cells written since the last Present; only these can differ.
  std::vector<bool> touched_;
  bool any_touched_ = false;
  std::vector<Sent> sent_;
  bool cursor_visible_ = true;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  // The terminal's cursor as last sent: visibility not yet known at start.
  int shown_visible_ = -1;
  bool cursor_placed_ = false;
};

// The SGR parameters for a PC attribute byte: "0;fg;bg" and ";5" for the
// blink bit, with the PC colours in ANSI order.
std::string SgrForAttribute(uint8_t attr);

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_POSIX_SCREEN_H_
