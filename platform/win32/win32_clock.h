// The Windows clock of the wait for a busy file: the tick count, which no
// change of the system time moves, and Sleep.
#ifndef TROVANE_PLATFORM_WIN32_WIN32_CLOCK_H_
#define TROVANE_PLATFORM_WIN32_WIN32_CLOCK_H_

#include "platform/pc/sharing_retry.h"

namespace trovane::win32 {

class Win32Clock : public RetryClock {
 public:
  int64_t NowMicroseconds() override;
  // Sleep counts whole milliseconds: a shorter pause sleeps one.
  void Sleep(int64_t microseconds) override;
};

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN32_CLOCK_H_
