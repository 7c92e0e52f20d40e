#include "platform/posix/posix_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/ascii_stand_ins.h"
#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"
#include "platform/posix/test_pty.h"

namespace trovane::posix {
namespace {

// A small terminal: enough of ECMA-48 to play back what the screen sends
// (CUP, SGR, DECTCEM, UTF-8 glyphs with the pending wrap of the last
// column) into cells, so the picture can be compared with the grid.
class MiniTerminal {
 public:
  struct Glyph {
    uint8_t ch = ' ';
    std::string sgr;  // parameters of the SGR in force when drawn
    bool operator==(const Glyph&) const = default;
  };

  MiniTerminal(int width, int height)
      : width_(width), height_(height), cells_(width * height) {}

  void Play(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI is sent";
        size_t end = i + 2;
        while (end < bytes.size() &&
               !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
          ++end;
        }
        ASSERT_LT(end, bytes.size());
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      if (bytes[i] == '\r' || bytes[i] == '\n') {
        LineControl(bytes[i]);
        ++i;
        continue;
      }
      ASSERT_GE(static_cast<uint8_t>(bytes[i]), 0x20) << "no control bytes";
      const Utf8Char c = DecodeUtf8(std::string_view(bytes).substr(i));
      ASSERT_EQ(c.status, Utf8Char::kOk);
      const auto byte = UnicodeToCp437(c.code);
      ASSERT_TRUE(byte.has_value()) << int(c.code);
      Draw(*byte);
      i += c.length;
    }
  }

  Glyph At(int row, int col) const {
    return cells_[(row - 1) * width_ + col - 1];
  }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int drawn() const { return drawn_; }
  // Times a line feed on the last row scrolled the terminal up.
  int scrolls() const { return scrolls_; }

 private:
  // CR to column 1; LF one row down, scrolling up on the last row.
  void LineControl(char c) {
    pending_wrap_ = false;
    if (c == '\r') {
      col_ = 1;
      return;
    }
    if (row_ < height_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + width_);
    cells_.resize(static_cast<size_t>(width_) * height_);
    ++scrolls_;
  }
  void Control(const std::string& params, char final) {
    if (final == 'H') {
      const size_t semi = params.find(';');
      row_ = std::stoi(params.substr(0, semi));
      col_ = std::stoi(params.substr(semi + 1));
      pending_wrap_ = false;
    } else if (final == 'm') {
      sgr_ = params == "0" ? "" : params;
    } else if (params == "?25" && (final == 'h' || final == 'l')) {
      cursor_visible_ = final == 'h';
    } else {
      FAIL() << "unexpected sequence " << params << final;
    }
  }
  void Draw(uint8_t byte) {
    if (pending_wrap_) {
      col_ = 1;
      ++row_;
      pending_wrap_ = false;
    }
    ASSERT_LE(row_, height_) << "the terminal would scroll";
    cells_[(row_ - 1) * width_ + col_ - 1] = Glyph{byte, sgr_};
    ++drawn_;
    if (col_ == width_) {
      pending_wrap_ = true;
    } else {
      ++col_;
    }
  }

  int width_, height_;
  std::vector<Glyph> cells_;
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
  std::string sgr_;
  bool cursor_visible_ = true;
  int drawn_ = 0;
  int scrolls_ = 0;
};

TEST(SgrTest, PcColoursInAnsiOrder) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, "0;37;40"},   {0x00, "0;30;40"},   {0x01, "0;34;40"},
      {0x02, "0;32;40"},   {0x03, "0;36;40"},   {0x04, "0;31;40"},
      {0x05, "0;35;40"},   {0x06, "0;33;40"},   {0x08, "0;90;40"},
      {0x09, "0;94;40"},   {0x0C, "0;91;40"},   {0x0E, "0;93;40"},
      {0x0F, "0;97;40"},   {0x1E, "0;93;44"},   {0x1F, "0;97;44"},
      {0x40, "0;30;41"},   {0x60, "0;30;43"},   {0x70, "0;30;47"},
      {0x9E, "0;93;44;5"}, {0xFF, "0;97;47;5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SgrForAttribute(c.attr), c.sgr) << int(c.attr);
  }
}

// A screen without a terminal: the grid is 80x25 and nothing goes out, but
// what Present would send can still be looked at.
class ScreenRenderTest : public ::testing::Test {
 protected:
  PosixTerminal none_{-1};
  PosixScreen screen_{none_};
  MiniTerminal terminal_{80, 25};
};

TEST_F(ScreenRenderTest, NoTerminalMeans80By25) {
  EXPECT_FALSE(none_.present());
  EXPECT_EQ(screen_.Width(), 80);
  EXPECT_EQ(screen_.Height(), 25);
}

TEST_F(ScreenRenderTest, FirstPresentAfterAClearDrawsEveryCell) {
  screen_.HideCursor();
  screen_.Fill(1, 25, 0x07);
  screen_.Put(3, 10, Cell{0xCD, 0x1E});
  screen_.Put(25, 80, Cell{0x01, 0x9E});
  screen_.Put(7, 1, Cell{0x00, 0x07});  // NUL shows as a blank
  screen_.Put(7, 2, Cell{0x7F, 0x07});
  const std::string out = screen_.PendingOutput();
  terminal_.Play(out);
  EXPECT_EQ(terminal_.drawn(), 80 * 25);
  EXPECT_FALSE(terminal_.cursor_visible());
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      Cell cell = screen_.Get(row, col);
      const MiniTerminal::Glyph shown = terminal_.At(row, col);
      EXPECT_EQ(shown.ch, cell.ch == 0 ? 0x20 : cell.ch) << row << "," << col;
      EXPECT_EQ(shown.sgr, SgrForAttribute(cell.attr)) << row << "," << col;
    }
  }
  // The picture's bytes in UTF-8, the colours reset after it.
  EXPECT_NE(out.find("\xE2\x95\x90"), std::string::npos);  // CDh
  EXPECT_NE(out.find("\xE2\x98\xBA"), std::string::npos);  // 01h
  EXPECT_NE(out.find("\xE2\x8C\x82"), std::string::npos);  // 7Fh
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");
}

TEST_F(ScreenRenderTest, UntouchedCellsAreNotDrawn) {
  screen_.Put(2, 5, Cell{'x', 0x07});
  terminal_.Play(screen_.PendingOutput());
  EXPECT_EQ(terminal_.drawn(), 1);
}

TEST(ScreenPresentTest, OnlyChangedCellsGoOutAtEachPresent) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.near_fd());
  ASSERT_TRUE(terminal.present());
  PosixScreen screen(terminal);
  MiniTerminal far(80, 25);
  screen.HideCursor();
  screen.Fill(1, 25, 0x07);
  screen.Present();
  far.Play(pty.Drain());
  EXPECT_EQ(far.drawn(), 2000);

  // Nothing changed: nothing is sent.
  screen.Present();
  EXPECT_EQ(pty.Drain(50), "");
  // Written again with the same content: still nothing.
  screen.Put(1, 1, Cell{' ', 0x07});
  screen.Present();
  EXPECT_EQ(pty.Drain(50), "");

  screen.Put(4, 20, Cell{'A', 0x1F});
  screen.Put(4, 21, Cell{'B', 0x1F});
  screen.Put(9, 80, Cell{0xB3, 0x0F});
  screen.Present();
  const std::string out = pty.Drain();
  far.Play(out);
  EXPECT_EQ(far.drawn(), 2003);
  EXPECT_EQ(far.At(4, 20), (MiniTerminal::Glyph{'A', "0;97;44"}));
  EXPECT_EQ(far.At(4, 21), (MiniTerminal::Glyph{'B', "0;97;44"}));
  EXPECT_EQ(far.At(9, 80), (MiniTerminal::Glyph{0xB3, "0;97;40"}));
  // Neighbours on one row need no second cursor move.
  EXPECT_EQ(out,
            "\x1b[4;20H\x1b[0;97;44mAB\x1b[9;80H\x1b[0;97;40m"
            "\xE2\x94\x82\x1b[0m");
}

TEST(ScreenPresentTest, CursorShownAtItsPlaceAndHidden) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.near_fd());
  PosixScreen screen(terminal);
  screen.HideCursor();
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[?25l");
  screen.Present();
  EXPECT_EQ(pty.Drain(50), "");
  screen.ShowCursor();
  screen.PlaceCursor(17, 1);
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[17;1H\x1b[?25h");
  screen.PlaceCursor(5, 80);
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[5;80H");
  screen.Beep();
  EXPECT_EQ(pty.Drain(), "\a");
}

TEST(ScreenPresentTest, ScrollMovesRowsAndBlanksTheBottomOne) {
  PosixTerminal none(-1);
  PosixScreen screen(none);
  for (int row = 1; row <= 25; ++row) {
    screen.Put(row, 1, Cell{static_cast<uint8_t>('a' + row - 1), 0x07});
  }
  screen.ScrollUp(1, 24, 0x1F);
  EXPECT_EQ(screen.Get(1, 1).ch, 'b');
  EXPECT_EQ(screen.Get(23, 1).ch, 'x');
  EXPECT_EQ(screen.Get(24, 1), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen.Get(25, 1).ch, 'y');
}

// A larger terminal shows the PC's 80 by 25 at its top left: the program
// sees 80 columns and 25 rows, whatever the terminal's size.
TEST(ScreenPresentTest, ALargerTerminalShowsThePcScreenAtItsTopLeft) {
  testing::TestPty pty(100, 30);
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.near_fd());
  PosixScreen screen(terminal);
  EXPECT_EQ(screen.Width(), 80);
  EXPECT_EQ(screen.Height(), 25);
  screen.Put(25, 80, Cell{'z', 0x07});
  screen.Put(31, 1, Cell{'q', 0x07});  // outside the terminal: ignored
  EXPECT_EQ(screen.Get(25, 80).ch, 'z');
  EXPECT_EQ(screen.Get(31, 1), Cell{});
}

// A clear of the PC screen blanks every cell of the larger terminal, so
// nothing of what was on it stays beside or below the picture; a fill of
// the text window alone leaves the terminal's rows below row 25 alone.
TEST(ScreenPresentTest, AFullClearBlanksTheWholeLargerTerminal) {
  testing::TestPty pty(100, 30);
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.near_fd());
  PosixScreen screen(terminal);
  screen.HideCursor();
  screen.Fill(1, 25, 0x1F);
  screen.Present();
  MiniTerminal far(100, 30);
  far.Play(pty.Drain());
  EXPECT_EQ(far.drawn(), 100 * 30);
  EXPECT_EQ(far.At(30, 100), (MiniTerminal::Glyph{' ', "0;97;44"}));
  EXPECT_EQ(far.At(1, 81), (MiniTerminal::Glyph{' ', "0;97;44"}));
  screen.Fill(1, 24, 0x07);
  screen.Present();
  far.Play(pty.Drain());
  EXPECT_EQ(far.At(24, 100), (MiniTerminal::Glyph{' ', "0;37;40"}));
  EXPECT_EQ(far.At(25, 1), (MiniTerminal::Glyph{' ', "0;97;44"}));
  EXPECT_EQ(far.At(30, 100), (MiniTerminal::Glyph{' ', "0;97;44"}));
}

// ---- Cursor moves ----

size_t CountMoves(const std::string& out) {
  size_t moves = 0;
  for (size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    const size_t end = out.find_first_of("HmlhJK", at + 2);
    if (end != std::string::npos && out[end] == 'H') ++moves;
  }
  return moves;
}

// Glyphs beyond ASCII (the rules' box drawing) take one column like any
// other: a row of them needs one cursor move, not one each.
TEST(ScreenMoveTest, ARowOfBoxGlyphsNeedsOneMove) {
  PosixTerminal none(-1);
  PosixScreen screen(none);
  screen.HideCursor();
  for (int col = 1; col <= 80; ++col) {
    screen.Put(1, col, Cell{static_cast<uint8_t>(col % 2 ? 0xC4 : 0xCD), 7});
    screen.Put(3, col, Cell{0xB3, 7});
  }
  const std::string out = screen.PendingOutput();
  EXPECT_EQ(CountMoves(out), 2u) << out;
  MiniTerminal far(80, 25);
  far.Play(out);
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(far.At(1, col).ch, col % 2 ? 0xC4 : 0xCD) << col;
    EXPECT_EQ(far.At(3, col).ch, 0xB3) << col;
  }
}

// Across presents the terminal's cursor is known: a cell that continues
// where the last present stopped is drawn without a move, one elsewhere
// with one; a cell after the last column is always placed afresh.
TEST(ScreenMoveTest, TheNextPresentGoesOnWhereTheCursorStands) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.near_fd());
  PosixScreen screen(terminal);
  screen.HideCursor();
  screen.Put(2, 5, Cell{'a', 0x07});
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[?25l\x1b[2;5H\x1b[0;37;40ma\x1b[0m");
  screen.Put(2, 6, Cell{0xC4, 0x07});
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[0;37;40m\xE2\x94\x80\x1b[0m");
  screen.Put(2, 9, Cell{'b', 0x07});
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[2;9H\x1b[0;37;40mb\x1b[0m");
  screen.Put(2, 80, Cell{'c', 0x07});
  screen.Put(3, 1, Cell{'d', 0x07});
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[2;80H\x1b[0;37;40mc\x1b[3;1Hd\x1b[0m");
  // The cursor shown where the terminal's already stands: no move.
  screen.ShowCursor();
  screen.PlaceCursor(3, 2);
  screen.Present();
  EXPECT_EQ(pty.Drain(), "\x1b[?25h");
}

// ---- A terminal smaller than the PC's screen ----

// The grid stays 80 by 25; the terminal gets the part that fits, and
// nothing is drawn where it would wrap or scroll (the small terminal
// below fails the test if anything does).
TEST(ScreenClipTest, OnlyThePartThatFitsIsDrawn) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{60, 20}, Size{79, 24}, Size{20, 5}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" +
                 std::to_string(size.height));
    testing::TestPty pty(size.width, size.height);
    ASSERT_TRUE(pty.ok());
    PosixTerminal terminal(pty.near_fd());
    PosixScreen screen(terminal);
    EXPECT_EQ(screen.Width(), 80);
    EXPECT_EQ(screen.Height(), 25);
    screen.HideCursor();
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        screen.Put(row, col, Cell{static_cast<uint8_t>(0xB0 + row), 0x1E});
      }
    }
    screen.Present();
    MiniTerminal far(size.width, size.height);
    far.Play(pty.Drain());
    EXPECT_EQ(far.drawn(), size.width * size.height);
    EXPECT_EQ(far.scrolls(), 0);
    for (int row = 1; row <= size.height; ++row) {
      EXPECT_EQ(far.At(row, 1).ch, 0xB0 + row);
      EXPECT_EQ(far.At(row, size.width).ch, 0xB0 + row);
    }
    screen.ShowCursor();
    screen.PlaceCursor(25, 80);
    screen.Present();
    far.Play(pty.Drain());
    // The cursor's place is below the terminal's last row: the terminal
    // is scrolled up one row for it, and it stands on the clean row this
    // gives, as near its column as the terminal allows.
    EXPECT_EQ(far.scrolls(), 1);
    for (int row = 1; row < size.height; ++row) {
      EXPECT_EQ(far.At(row, 1).ch, 0xB0 + row + 1);
    }
    for (int col = 1; col <= size.width; ++col) {
      EXPECT_EQ(far.At(size.height, col).ch, ' ') << col;
    }
    EXPECT_EQ(far.row(), size.height);
    EXPECT_EQ(far.col(), size.width);
    // Only once, however often the screen is presented again.
    screen.Present();
    far.Play(pty.Drain(50));
    EXPECT_EQ(far.scrolls(), 1);
  }
}

// A cursor placed on a row the terminal shows stays there: nothing is
// scrolled, whatever the row holds.
TEST(ScreenClipTest, ACursorOnAShownRowScrollsNothing) {
  testing::TestPty pty(50, 10);
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.near_fd());
  PosixScreen screen(terminal);
  screen.HideCursor();
  screen.Fill(1, 25, 0x07);
  screen.Put(10, 1, Cell{'x', 0x07});
  screen.ShowCursor();
  screen.PlaceCursor(10, 1);
  screen.Present();
  MiniTerminal far(50, 10);
  far.Play(pty.Drain());
  EXPECT_EQ(far.scrolls(), 0);
  EXPECT_EQ(far.At(10, 1).ch, 'x');
  EXPECT_EQ(far.row(), 10);
  EXPECT_EQ(far.col(), 1);
}

// ---- A locale without UTF-8 ----

TEST(ScreenAsciiTest, OnlyAsciiGoesOut) {
  PosixTerminal none(-1);
  PosixScreen screen(none, TerminalStyle{.utf8 = false, .addressable = true});
  screen.HideCursor();
  for (int byte = 0; byte < 256; ++byte) {
    screen.Put(1 + byte / 80, 1 + byte % 80,
               Cell{static_cast<uint8_t>(byte), 0x07});
  }
  const std::string out = screen.PendingOutput();
  std::string glyphs;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(out[i]);
    ASSERT_LT(b, 0x80) << "byte " << i;
    if (b == 0x1b) {
      i = out.find_first_of("Hmlh", i);  // skip the sequence
      continue;
    }
    glyphs += out[i];
  }
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    expected += AsciiStandIn(static_cast<uint8_t>(byte));
  }
  EXPECT_EQ(glyphs, expected);
}

// ---- A terminal that cannot place a cursor ----

// Output processing off on the pty, so that the bytes read back are the
// bytes sent (no LF turned into CR LF on the way).
bool SendBytesUnchanged(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  t.c_oflag &= ~OPOST;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

class ScreenLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok() && unchanged_);
    screen_.HideCursor();
    screen_.Fill(1, 25, 0x07);
  }
  void Write(int row, int col, const std::string& text) {
    for (char c : text) {
      screen_.Put(row, col++, Cell{static_cast<uint8_t>(c), 0x07});
    }
  }
  // What one present sends.
  std::string Present() {
    screen_.Present();
    return pty_.Drain(50);
  }

  testing::TestPty pty_;
  bool unchanged_ = SendBytesUnchanged(pty_.near_fd());
  PosixTerminal terminal_{pty_.near_fd()};
  PosixScreen screen_{terminal_,
                      TerminalStyle{.utf8 = false, .addressable = false}};
};

TEST_F(ScreenLinesTest, RowsGoOutOnceEachAsPlainLines) {
  EXPECT_EQ(Present(), "") << "a cleared screen prints nothing";
  Write(1, 1, std::string(80, '\xC4'));
  Write(2, 27, "FAX00236.FAX -\xC4\xCD\xC4-  +1 212");
  Write(4, 3, "x");
  // Up to the last row written; that one stays open.
  EXPECT_EQ(Present(), std::string(80, '-') + "\r\n" + std::string(26, ' ') +
                           "FAX00236.FAX --=--  +1 212" + "\r\n\r\n  x");
  EXPECT_EQ(Present(), "") << "nothing new";
  // More on the open row goes on from where it stopped.
  Write(4, 5, "yz");
  EXPECT_EQ(Present(), " yz");
  // The end: the cursor shown at the start of row 6 ends the rows above.
  Write(5, 1, "end");
  screen_.ShowCursor();
  screen_.PlaceCursor(6, 1);
  EXPECT_EQ(Present(), "\r\nend\r\n");
  // No escape sequence ever went out.
  EXPECT_EQ(Present(), "");
}

TEST_F(ScreenLinesTest, ARowChangedAfterItsPrintingIsPrintedAgain) {
  Write(1, 1, "Hit any key");
  EXPECT_EQ(Present(), "Hit any key");
  Write(1, 1, "Hot");
  EXPECT_EQ(Present(), "\r\nHot any key");
  // A clear ends the line; what comes after it starts a new one.
  screen_.Fill(1, 24, 0x07);
  Write(1, 1, "new");
  EXPECT_EQ(Present(), "\r\nnew");
  // A scroll that takes the printed row away ends its line too.
  screen_.ScrollUp(1, 25, 0x07);
  Write(1, 1, "next");
  EXPECT_EQ(Present(), "\r\nnext");
}

TEST(ScreenLinesCharsetTest, UsesTheTerminalsCharacterSet) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok() && SendBytesUnchanged(pty.near_fd()));
  PosixTerminal terminal(pty.near_fd());
  PosixScreen utf8(terminal, TerminalStyle{.utf8 = true, .addressable = false});
  utf8.HideCursor();
  utf8.Put(1, 1, Cell{0xCD, 0x1E});
  utf8.Put(1, 2, Cell{0x00, 0x1E});
  utf8.Put(1, 3, Cell{0xAF, 0x1E});
  utf8.Present();
  EXPECT_EQ(pty.Drain(), "\xE2\x95\x90 \xC2\xBB");
}

}  // namespace
}  // namespace trovane::posix
