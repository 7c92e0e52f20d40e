/*
 * KeyWaiting only peeks, so a polling caller asks it first and then TakeKey, which removes the key
 * and blocks while the buffer is empty.
 */
#include "platform/dos/dos_keyboard.h"

#include "platform/dos/dos_calls.h"

namespace trovane::dos {

bool DosKeyboard::KeyWaiting() {
  Registers r;
  r.ax = 0x0100;
  KeyboardBios(r);
  // ZF set: the type-ahead is empty.
  return !r.zero;
}

BiosKey DosKeyboard::TakeKey() {
  Registers r;
  r.ax = 0x0000;
  KeyboardBios(r);
  return BiosKey{r.al(), r.ah()};
}

void DosKeyboard::DiscardTypeAhead() {
  Registers r;
  r.ax = 0x0C00;
  Dos(r);
}

BiosKey DosKeyboard::WaitKey() {
  Registers r;
  r.ax = 0x0C07;
  Dos(r);
  if (r.al() != 0) return BiosKey{r.al(), 0};
  // The scan code is still pending; left unread, it would reach the next read as a character.
  Registers second;
  second.ax = 0x0700;
  Dos(second);
  return BiosKey{0, second.al()};
}

}  // namespace trovane::dos
