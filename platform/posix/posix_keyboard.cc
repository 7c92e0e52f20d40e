#include "platform/posix/posix_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/key_decoder.h"

namespace trovane::posix {

namespace {

// Enter, as the BIOS gives it: what a wait returns when no key can come.
constexpr BiosKey kEnter{0x0D, 0x1C};

}  // namespace

PosixKeyboard::PosixKeyboard(PosixTerminal& terminal)
    : terminal_(terminal), gone_(!terminal.present()) {}

bool PosixKeyboard::Read(int timeout_ms) {
  if (gone_) {
    // Nothing more can come, but the time still passes: a loop of polls
    // on a terminal that has hung up must not keep the processor busy.
    if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
    return false;
  }
  pollfd p{terminal_.fd(), POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready < 0) return false;  // EINTR: a signal; the caller polls again
  if (ready == 0) return false;
  if (!(p.revents & POLLIN)) {
    // POLLHUP or POLLERR without data: the terminal has gone away.
    gone_ = true;
    hung_up_ = true;
    return false;
  }
  char buffer[4096];
  const ssize_t n = read(terminal_.fd(), buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    gone_ = true;
    hung_up_ = true;
    return false;
  }
  pending_.append(buffer, static_cast<size_t>(n));
  last_byte_ = std::chrono::steady_clock::now();
  return true;
}

int PosixKeyboard::EscapeTimeLeft() const {
  if (pending_.empty()) return -1;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - last_byte_)
                          .count();
  if (waited >= kEscapeTimeoutMs) return 0;
  return static_cast<int>(kEscapeTimeoutMs - waited);
}

void PosixKeyboard::Decode() {
  const bool idle = EscapeTimeLeft() == 0;
  while (!pending_.empty()) {
    const DecodedKey d = DecodeKey(pending_, idle);
    if (d.status == DecodedKey::kIncomplete) return;
    if (d.status == DecodedKey::kKey) keys_.push_back(d.key);
    pending_.erase(0, d.length);
  }
}

bool PosixKeyboard::KeyWaiting() {
  if (!keys_.empty()) return true;
  while (Read(0)) {
  }
  Decode();
  if (!keys_.empty()) return true;
  // A terminal that has hung up sends nothing ever again (with SIGHUP
  // ignored the run goes on without it): a wait for a key must end, as
  // at the end of redirected input, not idle for ever. The key taken is
  // the one WaitKey gives in that case.
  if (hung_up_) return true;
  // Nothing yet: give the rest of a sequence, or a new key, a moment.
  const int left = EscapeTimeLeft();
  const int wait = left >= 0 && left < kIdleWaitMs ? left : kIdleWaitMs;
  Read(wait);
  Decode();
  return !keys_.empty() || hung_up_;
}

BiosKey PosixKeyboard::TakeKey() {
  if (keys_.empty()) return WaitKey();
  const BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void PosixKeyboard::DiscardTypeAhead() {
  keys_.clear();
  pending_.clear();
  if (gone_) return;
  while (Read(0)) {
  }
  pending_.clear();
  // What the terminal driver received but nobody has read yet.
  tcflush(terminal_.fd(), TCIFLUSH);
}

BiosKey PosixKeyboard::WaitKey() {
  for (;;) {
    Decode();
    if (!keys_.empty()) {
      const BiosKey key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (gone_) return kEnter;
    Read(EscapeTimeLeft());
  }
}

}  // namespace trovane::posix
