// The control bytes the console acts on, by their code page 437 / ASCII
// values; shared by its item rules and its DOS character output.
#ifndef TROVANE_CONSOLE_CONTROL_BYTES_H_
#define TROVANE_CONSOLE_CONTROL_BYTES_H_

#include <cstdint>

namespace trovane::control {

inline constexpr uint8_t kNul = 0x00;
inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kHome = 0x0B;  // VT: cursor to the top left
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kReturn = 0x0D;
inline constexpr uint8_t kCursorRight = 0x1C;
inline constexpr uint8_t kCursorLeft = 0x1D;
inline constexpr uint8_t kCursorUp = 0x1E;
inline constexpr uint8_t kCursorDown = 0x1F;

}  // namespace trovane::control

#endif  // TROVANE_CONSOLE_CONTROL_BYTES_H_
