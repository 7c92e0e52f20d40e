// The PC keyboard on a terminal: bytes read from it are decoded into BIOS
// keys (platform/posix/key_decoder.h) and wait in a type-ahead of their own.
// Without a terminal no key ever arrives.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_KEYBOARD_H_
#define TROVANE_PLATFORM_POSIX_POSIX_KEYBOARD_H_

#include <chrono>
#include <deque>
#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace trovane::posix {

class PosixKeyboard : public Keyboard {
 public:
  // The terminal must outlive this.
  explicit PosixKeyboard(PosixTerminal& terminal);

  // Never waits for a key: it takes what the terminal has and, when that
  // holds no key, gives input at most kIdleWaitMs to arrive, so that a
  // loop of polls does not keep the processor busy. Once the terminal has
  // hung up, the keys that came before it are given first, then a key is
  // always waiting (Enter, as WaitKey gives), so that no wait outlives it.
  bool KeyWaiting() override;
  // The next key; when none is waiting, the one WaitKey would give.
  BiosKey TakeKey() override;
  // Drops every key and byte waiting, in here and in the terminal.
  void DiscardTypeAhead() override;
  // Waits for the next key. Without a terminal (or once it is gone) it
  // returns Enter at once rather than wait for ever.
  BiosKey WaitKey() override;

  static constexpr int kIdleWaitMs = 10;

 private:
  // Reads what arrives within timeout_ms (-1: until something does).
  // Returns false when nothing was read.
  bool Read(int timeout_ms);
  // Turns the bytes into keys; an unfinished sequence is settled once no
  // byte has come for the escape timeout.
  void Decode();
  // Milliseconds left before waiting bytes count as idle; -1 for none.
  int EscapeTimeLeft() const;

  PosixTerminal& terminal_;
  // No key can come any more: no terminal, or it has hung up.
  bool gone_;
  // It was there and has hung up. (Without a terminal from the start no
  // key ever arrives and a wait lasts, as on a PC whose keyboard is never
  // touched.)
  bool hung_up_ = false;
  std::string pending_;
  std::deque<BiosKey> keys_;
  std::chrono::steady_clock::time_point last_byte_{};
};

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_POSIX_KEYBOARD_H_
