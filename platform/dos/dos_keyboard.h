// The Keyboard of the DOS backend: the keyboard BIOS (INT 16h) for the
// polls of the usage wait, DOS's flush-and-wait (INT 21h 0Ch) for the key
// prompt after a failure.
#ifndef TROVANE_PLATFORM_DOS_DOS_KEYBOARD_H_
#define TROVANE_PLATFORM_DOS_DOS_KEYBOARD_H_

#include "platform/platform.h"

namespace trovane::dos {

class DosKeyboard : public Keyboard {
 public:
  bool KeyWaiting() override;
  BiosKey TakeKey() override;
  // INT 21h 0Ch with no function after it: the type-ahead is emptied.
  void DiscardTypeAhead() override;
  // INT 21h 0Ch with 07h: empties the type-ahead and waits for a key,
  // without echo and without Ctrl-C checking. A key without a character
  // code comes as 00h and then its scan code.
  BiosKey WaitKey() override;
};

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_DOS_KEYBOARD_H_
