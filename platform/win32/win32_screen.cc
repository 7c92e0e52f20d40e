#include "platform/win32/win32_screen.h"

#include <algorithm>

#include "platform/win32/win_text.h"
#include "platform/win32/windows_api.h"

namespace trovane::win32 {
namespace {

// The console's attribute word has the PC's layout in its low byte:
// FOREGROUND_BLUE 01h, _GREEN 02h, _RED 04h, _INTENSITY 08h, BACKGROUND_BLUE
// 10h ... BACKGROUND_INTENSITY 80h. The PC's blink bit (80h) therefore shows
// as a bright background, as on a PC with blinking switched off. The bits
// above (COMMON_LVB_*) are not the PC's and are dropped when reading.
constexpr WORD kPcAttributeBits = 0x00FF;

// The BIOS bell: about 900 Hz (the 8253 timer's 1193180 Hz / 533h) for a
// short moment.
constexpr DWORD kBellHz = 896;
constexpr DWORD kBellMs = 150;

}  // namespace

Win32Screen::Win32Screen() {
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output != INVALID_HANDLE_VALUE &&
      !GetConsoleScreenBufferInfo(output, &info)) {
    CloseHandle(output);
    output = INVALID_HANDLE_VALUE;
  }
  if (output == INVALID_HANDLE_VALUE) return;
  output_ = output;
  shown_width_ = info.srWindow.Right - info.srWindow.Left + 1;
  shown_height_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  grid_ = CellGrid(std::max(shown_width_, kPcWidth),
                   std::max(shown_height_, kPcHeight));
  origin_x_ = info.srWindow.Left;
  origin_y_ = info.srWindow.Top;

  CONSOLE_CURSOR_INFO cursor;
  if (GetConsoleCursorInfo(output, &cursor)) {
    cursor_size_ = cursor.dwSize;
    cursor_visible_ = cursor.bVisible != 0;
  }

  // What the window shows already stays: the program draws over it.
  std::vector<CHAR_INFO> shown(
      static_cast<size_t>(shown_width_ * shown_height_));
  SMALL_RECT region = info.srWindow;
  if (ReadConsoleOutputW(output, shown.data(),
                         COORD{static_cast<SHORT>(shown_width_),
                               static_cast<SHORT>(shown_height_)},
                         COORD{0, 0}, &region)) {
    for (size_t i = 0; i < shown.size(); ++i) {
      int byte = Cp437FromCodePoint(shown[i].Char.UnicodeChar);
      Cell cell;
      cell.ch = byte < 0 ? kNoCp437Form : static_cast<uint8_t>(byte);
      cell.attr = static_cast<uint8_t>(shown[i].Attributes & kPcAttributeBits);
      grid_.Put(static_cast<int>(i) / shown_width_ + 1,
                static_cast<int>(i) % shown_width_ + 1, cell);
    }
  }
}

Win32Screen::~Win32Screen() {
  Restore();
  if (output_ != nullptr) CloseHandle(output_);
}

void Win32Screen::Restore() {
  Present();
  if (hidden_) ShowCursor();
}

void Win32Screen::Touch(CellGrid::Rows rows) {
  if (rows.first > rows.last) return;
  dirty_top_ = std::min(dirty_top_, rows.first);
  dirty_bottom_ = std::max(dirty_bottom_, rows.last);
}

void Win32Screen::Put(int row, int col, Cell cell) {
  if (grid_.Put(row, col, cell)) Touch({row, row});
}

Cell Win32Screen::Get(int row, int col) {
  return grid_.Get(row, col);
}

void Win32Screen::ScrollUp(int top, int bottom, uint8_t attr) {
  Touch(grid_.ScrollUp(top, bottom, attr));
}

void Win32Screen::Fill(int top, int bottom, uint8_t attr) {
  Touch(grid_.Fill(top, bottom, attr));
}

void Win32Screen::HideCursor() {
  hidden_ = true;
  if (output_ == nullptr) return;
  CONSOLE_CURSOR_INFO cursor{static_cast<DWORD>(cursor_size_), FALSE};
  SetConsoleCursorInfo(output_, &cursor);
}

void Win32Screen::ShowCursor() {
  hidden_ = false;
  if (output_ == nullptr) return;
  // The shape from start, visible or not, as INT 10h AH=01h puts back the
  // saved start and end lines.
  CONSOLE_CURSOR_INFO cursor{static_cast<DWORD>(cursor_size_),
                             cursor_visible_ ? TRUE : FALSE};
  SetConsoleCursorInfo(output_, &cursor);
}

void Win32Screen::PlaceCursor(int row, int col) {
  if (output_ == nullptr) return;
  col = std::clamp(col, 1, shown_width_);
  if (row > shown_height_ && !moved_on_) {
    // Below the window's last row (the usage screen's end in a window of
    // fewer than 17 rows): a line end written on that row moves the
    // console on by one row, so that the shell's next output starts on a
    // clean row rather than on the picture's last visible one.
    Present();
    SetConsoleCursorPosition(
        output_,
        COORD{origin_x_, static_cast<SHORT>(origin_y_ + shown_height_ - 1)});
    DWORD written = 0;
    WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
    moved_on_ = true;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_, &info)) {
      SetConsoleCursorPosition(output_,
                               COORD{static_cast<SHORT>(origin_x_ + col - 1),
                                     info.dwCursorPosition.Y});
    }
    return;
  }
  if (moved_on_) return;
  row = std::clamp(row, 1, shown_height_);
  SetConsoleCursorPosition(output_,
                           COORD{static_cast<SHORT>(origin_x_ + col - 1),
                                 static_cast<SHORT>(origin_y_ + row - 1)});
}

void Win32Screen::Beep() {
  if (output_ == nullptr) return;
  ::Beep(kBellHz, kBellMs);
}

void Win32Screen::Present() {
  if (dirty_top_ > dirty_bottom_) return;
  int top = dirty_top_;
  int bottom = dirty_bottom_;
  dirty_top_ = 1;
  dirty_bottom_ = 0;
  if (output_ == nullptr) return;
  // Only what the window shows: the rest of the grid stays in here.
  bottom = std::min(bottom, shown_height_);
  if (top > bottom) return;
  const int rows = bottom - top + 1;
  const int cols = shown_width_;
  std::vector<CHAR_INFO> out(static_cast<size_t>(rows * cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = grid_.cells()[grid_.Index(top + r, c + 1)];
      CHAR_INFO& info = out[r * cols + c];
      info.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyph(cell.ch));
      info.Attributes = cell.attr;
    }
  }
  SMALL_RECT region{origin_x_, static_cast<SHORT>(origin_y_ + top - 1),
                    static_cast<SHORT>(origin_x_ + cols - 1),
                    static_cast<SHORT>(origin_y_ + bottom - 1)};
  WriteConsoleOutputW(output_, out.data(),
                      COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)},
                      COORD{0, 0}, &region);
}

}  // namespace trovane::win32
