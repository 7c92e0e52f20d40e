/*
 * Converts between the kernel's seconds-and-nanoseconds pairs and plain microsecond counts, for
 * reading time and for sleeping.
 */
#include "platform/posix/monotonic_clock.h"

#include <time.h>

#include <cerrno>

namespace trovane::posix {

int64_t MonotonicClock::NowMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

void MonotonicClock::Sleep(int64_t microseconds) {
  if (microseconds <= 0) return;
  timespec left{};
  left.tv_sec = time_t(microseconds / 1'000'000);
  left.tv_nsec = long(microseconds % 1'000'000) * 1000;
  // On EINTR nanosleep leaves the unslept time in left, so each retry sleeps only the remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace trovane::posix
