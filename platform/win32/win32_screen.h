// The text screen on Win32: the console's own grid of character and
// attribute cells (CONOUT$, whatever standard output is), which is what the
// PC's text buffer was. Without a console, a grid in memory that nobody
// sees.
#ifndef TROVANE_PLATFORM_WIN32_WIN32_SCREEN_H_
#define TROVANE_PLATFORM_WIN32_WIN32_SCREEN_H_

#include "platform/pc/cell_grid.h"
#include "platform/platform.h"

namespace trovane::win32 {

class Win32Screen : public Screen {
 public:
  // Takes the size of the console window and the cells it shows, and
  // saves the cursor's shape. Nothing is drawn or cleared. The program
  // sees the PC's 80 by 25, which its screens are laid out for: a larger
  // window shows it at its top left (a full clear blanks the whole
  // window), a smaller one the part of it that fits.
  Win32Screen();
  // Shows the cursor again if the program left it hidden (Restore).
  ~Win32Screen() override;
  Win32Screen(const Win32Screen&) = delete;
  Win32Screen& operator=(const Win32Screen&) = delete;

  int Width() override { return kPcWidth; }
  int Height() override { return kPcHeight; }
  void Put(int row, int col, Cell cell) override;
  Cell Get(int row, int col) override;
  void ScrollUp(int top, int bottom, uint8_t attr) override;
  // A fill down to the PC screen's last row blanks the window's rows below
  // it as well.
  void Fill(int top, int bottom, uint8_t attr) override;
  void HideCursor() override;
  void ShowCursor() override;
  // A place below the window's last row moves the console on one row, once,
  // and puts the cursor on the clean row this gives.
  void PlaceCursor(int row, int col) override;
  void Beep() override;
  // Writes the rows changed since the last Present in one call.
  void Present() override;

  // Sends what is drawn and gives the cursor its shape from start again;
  // safe to repeat.
  void Restore();

 private:
  void Touch(CellGrid::Rows rows);

  void* output_ = nullptr;  // HANDLE of CONOUT$, nullptr without a console
  // The grid: the PC's 80 by 25, or the window where it is larger.
  CellGrid grid_;
  // The part of the grid the console window shows.
  int shown_width_ = kPcWidth;
  int shown_height_ = kPcHeight;
  // Where row 1, column 1 lies in the console's screen buffer.
  short origin_x_ = 0;
  short origin_y_ = 0;
  unsigned long cursor_size_ = 25;
  bool cursor_visible_ = true;
  bool hidden_ = false;
  // The console was moved on for a cursor below the window: the window's
  // rows no longer lie where they did.
  bool moved_on_ = false;
  // Rows changed since the last Present; dirty_top_ > dirty_bottom_ when
  // none.
  int dirty_top_ = 1;
  int dirty_bottom_ = 0;
};

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN32_SCREEN_H_
