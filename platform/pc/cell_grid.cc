/*
 * Keeps the grid in one vector, row after row, so that a scroll is one move and a fill one run.
 * Row ranges are cut to the grid before they become indices, and the cut range goes back to the
 * caller.
 */
#include "platform/pc/cell_grid.h"

#include <algorithm>

namespace trovane {

CellGrid::CellGrid(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<size_t>(width) * height) {}

bool CellGrid::Put(int row, int col, Cell cell) {
  if (!Inside(row, col)) return false;
  cells_[Index(row, col)] = cell;
  return true;
}

Cell CellGrid::Get(int row, int col) const {
  return Inside(row, col) ? cells_[Index(row, col)] : Cell{};
}

CellGrid::Rows CellGrid::ScrollUp(int top, int bottom, uint8_t attr) {
  Rows rows{std::max(top, 1), std::min(bottom, height_)};
  // An empty range, such as 4 to 3, must leave before iterators are made from it.
  if (rows.first > rows.last) return rows;
  auto first = cells_.begin() + Index(rows.first, 1);
  auto last = cells_.begin() + Index(rows.last, 1) + width_;
  // The destination starts before the source, so the overlapping move is sound; for one row it
  // moves nothing.
  std::move(first + width_, last, first);
  std::fill(last - width_, last, Cell{0x20, attr});
  return rows;
}

CellGrid::Rows CellGrid::Fill(int top, int bottom, uint8_t attr) {
  Rows rows{std::max(top, 1),
            bottom >= kPcHeight ? height_ : std::min(bottom, height_)};
  if (rows.first > rows.last) return rows;
  // Whole rows, so one run of the grid (a clear is 2,000 cells).
  std::fill(cells_.begin() + Index(rows.first, 1),
            cells_.begin() + Index(rows.last, 1) + width_, Cell{0x20, attr});
  return rows;
}

void CellGrid::FillAll(Cell cell) {
  std::fill(cells_.begin(), cells_.end(), cell);
}

}  // namespace trovane
