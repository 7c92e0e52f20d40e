// The Screen of the DOS backend: the cells straight in video memory
// (B800h, or B000h on a monochrome adapter), the cursor and the one-row
// scroll through the video BIOS (INT 10h).
#ifndef TROVANE_PLATFORM_DOS_DOS_SCREEN_H_
#define TROVANE_PLATFORM_DOS_DOS_SCREEN_H_

#include "platform/pc/cell_grid.h"
#include "platform/platform.h"

namespace trovane::dos {

class DosScreen : public Screen {
 public:
  // Reads the video mode, page and cursor shape as the program finds them.
  DosScreen();

  int Width() override { return width_; }
  int Height() override { return height_; }
  void Put(int row, int col, Cell cell) override;
  Cell Get(int row, int col) override;
  void ScrollUp(int top, int bottom, uint8_t attr) override;
  void Fill(int top, int bottom, uint8_t attr) override;
  void HideCursor() override;
  void ShowCursor() override;
  void PlaceCursor(int row, int col) override;
  void Beep() override;
  void Present() override {}

  // Shows the cursor again if the run left it hidden.
  void Restore();

 private:
  uint16_t CellOffset(int row, int col) const;
  void ScrollWindow(int top, int bottom, uint8_t attr, uint8_t rows);

  uint16_t segment_ = 0xB800;
  uint16_t page_offset_ = 0;
  uint8_t page_ = 0;
  int width_ = kPcWidth;
  int height_ = kPcHeight;
  uint16_t start_shape_ = 0x0607;
  bool hidden_ = false;
};

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_DOS_SCREEN_H_
