// System calls that a signal interrupts (EINTR) are tried again, but not
// forever: a file system that answers EINTR to every try (a FUSE server, a
// network file system, a storm of signals) must not hang the run. After
// kInterruptedTries interruptions in a row the failure stands, errno still
// EINTR, and is reported like any other.
#ifndef TROVANE_PLATFORM_POSIX_INTERRUPTED_H_
#define TROVANE_PLATFORM_POSIX_INTERRUPTED_H_

#include <cerrno>

namespace trovane::posix {

inline constexpr int kInterruptedTries = 64;

// Calls `call` (a system call returning -1 on failure) until it answers
// anything but EINTR, at most kInterruptedTries times.
template <class Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  for (int tries = 1; tries < kInterruptedTries && result < 0 && errno == EINTR;
       ++tries) {
    result = call();
  }
  return result;
}

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_INTERRUPTED_H_
