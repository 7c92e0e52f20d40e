#include "platform/win32/win32_keyboard.h"

#include <array>

#include "platform/win32/win_key_translate.h"
#include "platform/win32/windows_api.h"

namespace trovane::win32 {
namespace {

// What the console does for us that the BIOS did not: line editing, echo,
// Ctrl+C as a signal, mouse and window events, escape sequences.
constexpr DWORD kCookedInput = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                               ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                               ENABLE_WINDOW_INPUT;
// ENABLE_VIRTUAL_TERMINAL_INPUT, from <wincon.h> of Windows 10.
constexpr DWORD kVirtualTerminalInput = 0x0200;

}  // namespace

Win32Keyboard::Win32Keyboard() {
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) {
    CloseHandle(input);
    return;
  }
  input_ = input;
  saved_mode_ = mode;
  mode_changed_ =
      SetConsoleMode(input, mode & ~(kCookedInput | kVirtualTerminalInput)) !=
      0;
}

Win32Keyboard::~Win32Keyboard() {
  Restore();
  if (input_ != nullptr) CloseHandle(input_);
}

void Win32Keyboard::Restore() {
  if (input_ != nullptr && mode_changed_) {
    SetConsoleMode(input_, saved_mode_);
    mode_changed_ = false;
  }
}

void Win32Keyboard::Drain() {
  if (input_ == nullptr) return;
  std::array<INPUT_RECORD, 64> records;
  for (;;) {
    // The input handle is signalled while events wait. Asking it also makes
    // Wine's console read its terminal, which merely counting the events
    // does not.
    if (WaitForSingleObject(input_, 0) != WAIT_OBJECT_0) return;
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &pending) || pending == 0) {
      return;
    }
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records.data(),
                           static_cast<DWORD>(records.size()), &got) ||
        got == 0) {
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& record = records[i].Event.KeyEvent;
      ConsoleKeyEvent event;
      event.key_down = record.bKeyDown != 0;
      event.virtual_key = record.wVirtualKeyCode;
      event.scan = record.wVirtualScanCode;
      event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
      event.control_state = record.dwControlKeyState;
      std::optional<BiosKey> key = TranslateConsoleKey(event);
      if (!key) continue;
      WORD presses = record.wRepeatCount == 0 ? 1 : record.wRepeatCount;
      for (WORD n = 0; n < presses; ++n) keys_.push_back(*key);
    }
  }
}

bool Win32Keyboard::KeyWaiting() {
  Drain();
  return !keys_.empty();
}

BiosKey Win32Keyboard::TakeKey() {
  Drain();
  if (keys_.empty()) return BiosKey{};
  BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void Win32Keyboard::DiscardTypeAhead() {
  keys_.clear();
  if (input_ != nullptr) FlushConsoleInputBuffer(input_);
}

BiosKey Win32Keyboard::WaitKey() {
  if (input_ == nullptr) return BiosKey{};
  while (!KeyWaiting()) {
    // The input handle is signalled while events are pending; events that
    // give no key (Shift alone, a key released) are drained above.
    if (WaitForSingleObject(input_, INFINITE) != WAIT_OBJECT_0) break;
  }
  return TakeKey();
}

}  // namespace trovane::win32
