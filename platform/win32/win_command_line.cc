#include "platform/win32/win_command_line.h"

#include "platform/win32/win_text.h"

namespace trovane::win32 {
namespace {

// The PSP holds 127 bytes of tail (offsets 81h-FFh): 126 and the CR.
constexpr size_t kMaxTailBytes = 126;
constexpr char kCarriageReturn = '\r';

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  size_t i = 0;
  // The program name: quotes group, no backslash has a meaning of its own.
  std::u16string name;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    } else {
      name.push_back(c);
    }
  }
  arguments.push_back(std::move(name));
  // The arguments, by the rule of the Microsoft C runtime's start-up code.
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    quoted = false;
    for (;;) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == u'\\') {
        ++backslashes;
        ++i;
      }
      bool copy = true;
      if (i < line.size() && line[i] == u'"') {
        // An even run of backslashes before a quote: half of them stay
        // and the quote groups; an odd one: the last one makes the quote
        // a character of the argument.
        if (backslashes % 2 == 0) {
          if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
            ++i;  // "" inside quotes: one quote, and still quoted
          } else {
            copy = false;
            quoted = !quoted;
          }
        }
        backslashes /= 2;
      }
      argument.append(backslashes, u'\\');
      if (i >= line.size() || (!quoted && IsBlank(line[i]))) break;
      if (copy) argument.push_back(line[i]);
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

Text DosCommandTail(std::u16string_view command_line) {
  const std::vector<std::u16string> arguments = SplitCommandLine(command_line);
  std::u16string joined;
  for (size_t a = 1; a < arguments.size(); ++a) {
    joined.push_back(u' ');
    joined += arguments[a];
  }
  Text tail = Cp437FromUtf16(joined);
  if (tail.size() > kMaxTailBytes) tail.resize(kMaxTailBytes);
  tail.push_back(kCarriageReturn);
  return tail;
}

std::vector<Text> DosEnvironment(const char16_t* block) {
  std::vector<Text> entries;
  if (block == nullptr) return entries;
  const char16_t* entry = block;
  while (*entry != u'\0') {
    std::u16string_view text(entry);
    entry += text.size() + 1;
    if (text.front() == u'=') continue;
    Text dos = Cp437FromUtf16(text);
    for (char& c : dos) {
      if (c == '=') break;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    entries.push_back(std::move(dos));
  }
  return entries;
}

}  // namespace trovane::win32
