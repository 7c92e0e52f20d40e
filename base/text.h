// The string every module speaks: a counted byte string in code page 437.
#ifndef TROVANE_BASE_TEXT_H_
#define TROVANE_BASE_TEXT_H_

#include <cstdint>
#include <string>

namespace trovane {

// A counted byte string in code page 437; any byte value may occur.
using Text = std::string;

// A whole number in decimal digits, "-" first when it is negative: the
// numbers of the program's own lines (no printf, which the DOS build and
// the freestanding core do without).
// Never inlined: one copy serves every caller.
[[gnu::noinline]] inline Text DecimalText(int64_t value) {
  Text digits;
  const bool negative = value < 0;
  uint64_t rest = negative ? 0 - uint64_t(value) : uint64_t(value);
  do {
    digits.insert(digits.begin(), char('0' + rest % 10));
    rest /= 10;
  } while (rest > 0);
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

// Appends `pattern` to `line`: `#` and a digit stand for that one of
// `numbers`, `@` for `text`, `%` for `word`, every other byte for itself.
// The program's own lines are made this way, their words kept as data.
[[gnu::noinline]] inline void AppendPattern(Text& line, const char* pattern,
                                            const int64_t* numbers,
                                            const Text& text,
                                            const char* word = "") {
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '@') {
      line += text;
    } else if (*p == '%') {
      line += word;
    } else if (*p == '#') {
      line += DecimalText(numbers[*++p - '0']);
    } else {
      line += *p;
    }
  }
}

}  // namespace trovane

#endif  // TROVANE_BASE_TEXT_H_
