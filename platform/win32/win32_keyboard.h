// The keyboard on Win32: key events from the console's input buffer
// (CONIN$, whatever standard input is), as the keyboard BIOS gives them.
#ifndef TROVANE_PLATFORM_WIN32_WIN32_KEYBOARD_H_
#define TROVANE_PLATFORM_WIN32_WIN32_KEYBOARD_H_

#include <deque>

#include "platform/platform.h"

namespace trovane::win32 {

class Win32Keyboard : public Keyboard {
 public:
  // Opens the console's input and sets it to deliver every key as an event:
  // no line editing, no echo, and Ctrl+C as the key 03h rather than a
  // signal. Without a console no key ever arrives.
  Win32Keyboard();
  // Puts the input mode back (Restore).
  ~Win32Keyboard() override;
  Win32Keyboard(const Win32Keyboard&) = delete;
  Win32Keyboard& operator=(const Win32Keyboard&) = delete;

  bool KeyWaiting() override;
  BiosKey TakeKey() override;
  void DiscardTypeAhead() override;
  // Without a console there is nothing to wait for: it answers at once
  // with no key (00h, 00h) rather than hang.
  BiosKey WaitKey() override;

  // Gives the console its input mode from start again; safe to repeat.
  void Restore();

 private:
  // Moves the console's pending events into keys_, translated.
  void Drain();

  void* input_ = nullptr;  // HANDLE of CONIN$, nullptr without a console
  unsigned long saved_mode_ = 0;
  bool mode_changed_ = false;
  // Keys taken from the console and not yet given to the program: one event
  // can stand for several presses (its repeat count).
  std::deque<BiosKey> keys_;
};

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN32_KEYBOARD_H_
