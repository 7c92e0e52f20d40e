/*
 * Tells the time in microseconds from the performance counter, or from the tick count if that
 * fails, and sleeps in milliseconds.
 */
#include "platform/win32/win32_clock.h"

#include "platform/win32/windows_api.h"

namespace trovane::win32 {

int64_t Win32Clock::NowMicroseconds() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER count;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 &&
      QueryPerformanceCounter(&count)) {
    // Whole seconds and remainder are scaled apart so that the product does not overflow early:
    // 25,000,000 counts at 10,000,000 a second give 2,000,000 + 500,000.
    return count.QuadPart / frequency.QuadPart * 1'000'000 +
           count.QuadPart % frequency.QuadPart * 1'000'000 / frequency.QuadPart;
  }
  return static_cast<int64_t>(GetTickCount64()) * 1000;
}

// Rounds up, so 1500 microseconds ask for 2 ms; zero or less returns at once.
void Win32Clock::Sleep(int64_t microseconds) {
  if (microseconds <= 0) return;
  ::Sleep(static_cast<DWORD>((microseconds + 999) / 1000));
}

}  // namespace trovane::win32
