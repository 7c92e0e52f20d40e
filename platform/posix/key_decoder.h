// From the bytes a terminal sends for a key press to the key the PC
// keyboard BIOS would give (character code and scan code). A pure function,
// so every sequence can be tested without a terminal.
//
// Ordinary bytes are keys of their own (Enter 0Dh, Backspace 7Fh as 08h,
// Ctrl+C 03h). The xterm and VT sequences of the function, cursor and
// editing keys, with their Shift, Ctrl and Alt forms, become 00h plus the
// PC scan code; ESC before a letter or digit is Alt with that key; ESC
// alone is the Esc key once no byte has followed it for a moment. UTF-8
// characters that code page 437 holds give that byte. Anything else is
// discarded whole.
#ifndef TROVANE_PLATFORM_POSIX_KEY_DECODER_H_
#define TROVANE_PLATFORM_POSIX_KEY_DECODER_H_

#include <cstddef>
#include <string_view>

#include "platform/platform.h"

namespace trovane::posix {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key. Terminals send a sequence in one burst, well within this.
inline constexpr int kEscapeTimeoutMs = 50;

struct DecodedKey {
  enum Status {
    kKey,         // `key` is a key; it took `length` bytes
    kDiscard,     // `length` bytes form a key with no PC form; drop them
    kIncomplete,  // the bytes may be the start of a sequence: wait for more
  };
  Status status;
  size_t length;
  BiosKey key;
};

// Decodes the first key of `pending` (not empty). `idle` says that no
// further byte has arrived within kEscapeTimeoutMs, so a beginning that
// could still grow into a sequence is taken as it stands; with `idle` the
// result is never kIncomplete.
DecodedKey DecodeKey(std::string_view pending, bool idle);

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_KEY_DECODER_H_
