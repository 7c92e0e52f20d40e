// Waiting, briefly, for a file that another program holds.
//
// DOS's file sharing retries an open that meets a sharing or lock violation
// before it reports it (three times by default; INT 21h AX=440Bh sets the
// count), so two programs that reach a file at the same moment both get it,
// one after the other. The hosted backends do the same in their deny-write
// open: the refused try is repeated after a short pause that grows from
// about 1 ms to about 50 ms, until the file is free or about 2 seconds have
// gone, and only then is the refusal reported. Nothing else waits.
//
// The wait is written against a clock and a sleep of its own, so that its
// schedule can be checked with a clock that only pretends to sleep.
#ifndef TROVANE_PLATFORM_PC_SHARING_RETRY_H_
#define TROVANE_PLATFORM_PC_SHARING_RETRY_H_

#include <cstdint>

#include "platform/platform.h"

namespace trovane {

// A monotonic clock and a way to pass time, in microseconds.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  virtual int64_t NowMicroseconds() = 0;
  virtual void Sleep(int64_t microseconds) = 0;
};

// The pause after the first refused try; each further pause is twice the
// one before, up to the longest.
inline constexpr int64_t kFirstRetryPause = 1000;      // 1 ms
inline constexpr int64_t kLongestRetryPause = 50'000;  // 50 ms
// How long a run waits for other holders in all, from the first refusal
// to the last try.
inline constexpr int64_t kSharingWaitLimit = 2'000'000;  // 2 s

// The pause that follows `pause`.
int64_t NextRetryPause(int64_t pause);

// The wait of one disk, over all of its deny-write opens: a run waits about
// 2 seconds in all, however many opens meet the holder (the open for
// reading and writing, then the test whether writing alone is allowed).
//
//   retry.Begin();
//   do { error = TryOnce(); } while (retry.Again(error));
class SharingRetry {
 public:
  explicit SharingRetry(RetryClock& clock, int64_t limit = kSharingWaitLimit)
      : clock_(clock), left_(limit) {}

  // Before the first try of an open.
  void Begin();
  // After each try, with what it gave: true when another holder refused it
  // and there is time left, after the pause; false when the outcome stands.
  bool Again(const DosError& outcome);

  // What is left of the wait, in microseconds.
  int64_t left() const { return left_; }

 private:
  RetryClock& clock_;
  int64_t left_;
  bool waiting_ = false;
  int64_t since_ = 0;  // the first refusal of this open
  int64_t pause_ = kFirstRetryPause;
};

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_SHARING_RETRY_H_
