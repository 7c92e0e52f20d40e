#include "platform/pc/sharing_retry.h"

namespace trovane {

int64_t NextRetryPause(int64_t pause) {
  return pause >= kLongestRetryPause / 2 ? kLongestRetryPause : pause * 2;
}

void SharingRetry::Begin() {
  waiting_ = false;
  pause_ = kFirstRetryPause;
}

bool SharingRetry::Again(const DosError& outcome) {
  // Another holder's refusal (not a missing file, a read-only file or a
  // full disk) is tried again. A device-level failure is answered at once,
  // whatever the extended error says: the device will not get better by
  // waiting.
  bool refused = outcome.critical < 0 && IsSharingRefusal(outcome);
  int64_t now = refused || waiting_ ? clock_.NowMicroseconds() : 0;
  if (refused && !waiting_) {
    waiting_ = true;
    since_ = now;
  }
  int64_t spent = waiting_ ? now - since_ : 0;
  if (!refused || spent >= left_) {
    // This open is over; what it waited is gone from the run's wait.
    left_ = spent >= left_ ? 0 : left_ - spent;
    waiting_ = false;
    return false;
  }
  // The last pause ends at the limit, so the last try comes just then.
  int64_t pause = pause_ < left_ - spent ? pause_ : left_ - spent;
  clock_.Sleep(pause);
  pause_ = NextRetryPause(pause_);
  return true;
}

}  // namespace trovane
