// A clock for the wait for a busy file that only pretends to sleep: time
// moves when the wait sleeps, and every pause is kept for the test to
// look at. With it the real disks still meet real locks, but give up
// after their whole wait in a moment.
#ifndef TROVANE_TESTS_SUPPORT_FAKE_CLOCK_H_
#define TROVANE_TESTS_SUPPORT_FAKE_CLOCK_H_

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/pc/sharing_retry.h"

namespace trovane::testing {

class FakeClock : public RetryClock {
 public:
  int64_t NowMicroseconds() override { return now; }
  void Sleep(int64_t microseconds) override {
    pauses.push_back(microseconds);
    now += microseconds;
  }
  // All the pauses together.
  int64_t Slept() const {
    return std::accumulate(pauses.begin(), pauses.end(), int64_t{0});
  }

  int64_t now = 5'000'000;  // any start will do
  std::vector<int64_t> pauses;
};

}  // namespace trovane::testing

#endif  // TROVANE_TESTS_SUPPORT_FAKE_CLOCK_H_
