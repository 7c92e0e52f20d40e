// The Win32 screen's cell grid (run under Wine in the cross build). With a
// console the cells also reach it; without one they stay in memory, and
// the grid behaves the same either way.
#include "platform/win32/win32_screen.h"

#include <gtest/gtest.h>

namespace trovane::win32 {
namespace {

TEST(Win32Screen, PutGetScrollAndFill) {
  Win32Screen screen;
  ASSERT_GE(screen.Width(), 2);
  ASSERT_GE(screen.Height(), 3);
  int w = screen.Width();
  screen.Fill(1, 3, 0x07);
  screen.Put(1, 1, Cell{'A', 0x1E});
  screen.Put(2, w, Cell{0xC4, 0x1F});
  screen.Put(3, 1, Cell{0x00, 0x0F});
  EXPECT_EQ(screen.Get(1, 1), (Cell{'A', 0x1E}));
  EXPECT_EQ(screen.Get(2, w), (Cell{0xC4, 0x1F}));
  // Outside the screen nothing is stored.
  screen.Put(0, 1, Cell{'X', 0x07});
  screen.Put(1, w + 1, Cell{'X', 0x07});
  EXPECT_EQ(screen.Get(1, w + 1), Cell{});

  screen.ScrollUp(1, 3, 0x4F);
  EXPECT_EQ(screen.Get(1, w), (Cell{0xC4, 0x1F}));
  EXPECT_EQ(screen.Get(2, 1), (Cell{0x00, 0x0F}));
  EXPECT_EQ(screen.Get(3, 1), (Cell{0x20, 0x4F}));
  EXPECT_EQ(screen.Get(3, w), (Cell{0x20, 0x4F}));

  screen.Fill(2, 2, 0x17);
  EXPECT_EQ(screen.Get(2, 1), (Cell{0x20, 0x17}));
  EXPECT_EQ(screen.Get(1, w), (Cell{0xC4, 0x1F}));
  screen.Present();
  screen.HideCursor();
  screen.PlaceCursor(2, w + 1);
  screen.ShowCursor();
}

}  // namespace
}  // namespace trovane::win32
