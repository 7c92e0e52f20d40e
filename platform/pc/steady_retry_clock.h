// The clock of the hosted backends' wait for a busy file: the C++
// library's steady clock, which no change of the system time moves, and
// its sleep, which sleeps the whole time, a signal in between or not.
// Only in a header, as only the hosted disks include it: the DOS build and
// the freestanding check compile platform/pc without the hosted library.
#ifndef TROVANE_PLATFORM_PC_STEADY_RETRY_CLOCK_H_
#define TROVANE_PLATFORM_PC_STEADY_RETRY_CLOCK_H_

#include <chrono>
#include <thread>

#include "platform/pc/sharing_retry.h"

namespace trovane {

class SteadyRetryClock : public RetryClock {
 public:
  int64_t NowMicroseconds() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Sleep(int64_t microseconds) override {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }
};

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_STEADY_RETRY_CLOCK_H_
