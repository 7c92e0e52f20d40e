// The POSIX clock of the wait for a busy file: CLOCK_MONOTONIC, which no
// change of the system time moves, and nanosleep.
#ifndef TROVANE_PLATFORM_POSIX_MONOTONIC_CLOCK_H_
#define TROVANE_PLATFORM_POSIX_MONOTONIC_CLOCK_H_

#include "platform/pc/sharing_retry.h"

namespace trovane::posix {

class MonotonicClock : public RetryClock {
 public:
  int64_t NowMicroseconds() override;
  // Sleeps the whole time, a signal in between or not.
  void Sleep(int64_t microseconds) override;
};

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_MONOTONIC_CLOCK_H_
