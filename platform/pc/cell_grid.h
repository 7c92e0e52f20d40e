// The PC text screen's cells as the hosted screens and the tests' screen
// keep them: rows and columns counted from 1, row by row in memory.
#ifndef TROVANE_PLATFORM_PC_CELL_GRID_H_
#define TROVANE_PLATFORM_PC_CELL_GRID_H_

#include <cstddef>
#include <vector>

#include "platform/platform.h"

namespace trovane {

// The PC's colour text screen, 80 by 25, which the program's screens are
// laid out for whatever the terminal's or the window's size.
inline constexpr int kPcWidth = 80;
inline constexpr int kPcHeight = 25;

class CellGrid {
 public:
  // Blank cells (Cell{}).
  explicit CellGrid(int width = kPcWidth, int height = kPcHeight);

  int width() const { return width_; }
  int height() const { return height_; }
  bool Inside(int row, int col) const {
    return row >= 1 && row <= height_ && col >= 1 && col <= width_;
  }
  // Where a cell inside the grid lies in cells().
  size_t Index(int row, int col) const {
    return static_cast<size_t>(row - 1) * width_ + (col - 1);
  }
  const std::vector<Cell>& cells() const { return cells_; }

  // Outside the grid, Put changes nothing (and says so) and Get gives a
  // blank cell.
  bool Put(int row, int col, Cell cell);
  Cell Get(int row, int col) const;

  // The rows that ScrollUp and Fill changed, `first` > `last` when none.
  struct Rows {
    int first;
    int last;
  };
  // Rows top + 1 to bottom move up one, and bottom is blanked with `attr`;
  // the rows are cut to the grid.
  Rows ScrollUp(int top, int bottom, uint8_t attr);
  // Blanks rows top to bottom with `attr`. A fill down to the PC screen's
  // last row blanks the grid's rows below it as well, so that a clear of
  // the PC screen leaves nothing beside it on a larger terminal or window.
  Rows Fill(int top, int bottom, uint8_t attr);
  // Every cell, at once.
  void FillAll(Cell cell);

 private:
  int width_;
  int height_;
  std::vector<Cell> cells_;
};

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_CELL_GRID_H_
