/*
 * Checks the grid's default size, its bounds, and its scrolls and fills. Lettered gives each row a
 * letter of its own and Rows turns a grid back into one character per row, so a table case can
 * state the whole outcome as a short string. Attributes do not show in those strings and have a
 * test of their own.
 */
#include "platform/pc/cell_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace trovane {
namespace {

// Each row's first cell, as letters: row 1 'a', row 2 'b' and so on.
CellGrid Lettered(int width, int height) {
  // Row 30 gets '~' (7Eh), the last printable ASCII character, so the 30-row cases can still tell
  // their rows apart.
  CellGrid grid(width, height);
  for (int row = 1; row <= height; ++row) {
    for (int col = 1; col <= width; ++col) {
      grid.Put(row, col, Cell{uint8_t('a' + row - 1), 0x07});
    }
  }
  return grid;
}

// The rows' letters, blanks as '.'; checks that every row is one cell
// over all its width.
std::string Rows(const CellGrid& grid) {
  std::string rows;
  for (int row = 1; row <= grid.height(); ++row) {
    Cell first = grid.Get(row, 1);
    for (int col = 2; col <= grid.width(); ++col) {
      EXPECT_EQ(grid.Get(row, col), first) << row << ", " << col;
    }
    rows += first.ch == 0x20 ? '.' : char(first.ch);
  }
  return rows;
}

TEST(CellGrid, IsThePcScreenUnlessToldOtherwise) {
  CellGrid grid;
  EXPECT_EQ(grid.width(), 80);
  EXPECT_EQ(grid.height(), 25);
  EXPECT_EQ(grid.cells().size(), 2000u);
  EXPECT_EQ(grid.Get(25, 80), Cell{});
}

TEST(CellGrid, OutsideIsIgnoredAndBlank) {
  CellGrid grid(3, 2);
  // One step past each side of a grid of two rows and three columns: above, left, below, right.
  for (auto [row, col] : {std::pair{0, 1}, {1, 0}, {3, 1}, {1, 4}}) {
    EXPECT_FALSE(grid.Put(row, col, Cell{'X', 0x1F})) << row << ", " << col;
    EXPECT_EQ(grid.Get(row, col), Cell{}) << row << ", " << col;
  }
  // Index(1, 4) would be 3, the cell at row 2, column 1, so a Put without its bounds check would
  // show up here.
  for (const Cell& cell : grid.cells()) EXPECT_EQ(cell, Cell{});
  EXPECT_TRUE(grid.Put(2, 3, Cell{'X', 0x1F}));
  EXPECT_EQ(grid.cells()[grid.Index(2, 3)], (Cell{'X', 0x1F}));
  // (2 - 1) * 3 + (3 - 1) = 5, the last of the six cells.
  EXPECT_EQ(grid.Index(2, 3), 5u);
}

struct RowsCase {
  const char* what;
  int height;
  bool fill;  // else a scroll
  int top, bottom;
  std::string rows;  // after it, on rows lettered from 'a'
  int first, last;   // the rows it says it changed
};

// In the first case rows 2 to 4 hold b, c, d: c and d move up and row 4 is blanked, giving
// "acd.e". The fills to 25 and to 24 on 30 rows pin down where a fill starts to reach the grid's
// end.
const RowsCase kRowsCases[] = {
    {"a scroll of the middle rows", 5, false, 2, 4, "acd.e", 2, 4},
    {"a scroll of one row blanks it", 5, false, 3, 3, "ab.de", 3, 3},
    {"a scroll is cut to the grid", 5, false, 0, 9, "bcde.", 1, 5},
    {"a scroll of no rows", 5, false, 4, 3, "abcde", 4, 3},
    {"a scroll of the top rows", 30, false, 1, 2,
     "b.cdefghijklmnopqrstuvwxyz{|}~", 1, 2},
    {"a fill of rows", 30, true, 2, 3, "a..defghijklmnopqrstuvwxyz{|}~", 2, 3},
    // A clear of the PC screen blanks the larger grid's rows below it.
    {"a fill to the PC's last row", 30, true, 20, 25,
     "abcdefghijklmnopqrs...........", 20, 30},
    {"a fill short of the PC's last row", 30, true, 20, 24,
     "abcdefghijklmnopqrs.....yz{|}~", 20, 24},
    {"a fill on a grid smaller than the PC's", 5, true, 4, 25, "abc..", 4, 5},
    {"a fill of no rows", 5, true, 3, 2, "abcde", 3, 2},
};

TEST(CellGrid, ScrollsAndFillsRows) {
  for (const RowsCase& c : kRowsCases) {
    CellGrid grid = Lettered(4, c.height);
    CellGrid::Rows changed = c.fill ? grid.Fill(c.top, c.bottom, 0x07)
                                    : grid.ScrollUp(c.top, c.bottom, 0x07);
    EXPECT_EQ(Rows(grid), c.rows) << c.what;
    EXPECT_EQ(changed.first, c.first) << c.what;
    EXPECT_EQ(changed.last, c.last) << c.what;
  }
}

TEST(CellGrid, BlanksInTheAttributeGiven) {
  CellGrid grid(2, 3);
  grid.Fill(1, 1, 0x1E);
  // Row 3 is blanked with 4Fh while row 1 must keep the 1Eh of the fill before it.
  grid.ScrollUp(2, 3, 0x4F);
  EXPECT_EQ(grid.Get(1, 2), (Cell{0x20, 0x1E}));
  EXPECT_EQ(grid.Get(3, 1), (Cell{0x20, 0x4F}));
  grid.FillAll(Cell{'Z', 0x70});
  for (const Cell& cell : grid.cells()) EXPECT_EQ(cell, (Cell{'Z', 0x70}));
}

}  // namespace
}  // namespace trovane
