#include "platform/win32/win_command_line.h"

#include "platform/win32/win_text.h"

namespace trovane {
namespace {

// The PSP holds 127 bytes of tail (offsets 81h-FFh): 126 and the CR.
constexpr size_t kMaxTailBytes = 126;
constexpr char kCarriageReturn = '\r';

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

}  // namespace

Text DosCommandTail(std::u16string_view command_line) {
  size_t i = 0;
  bool quoted = false;
  for (; i < command_line.size(); ++i) {
    char16_t c = command_line[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    }
  }
  // The blanks that separate the name from the arguments stay, as
  // COMMAND.COM leaves them in front of the tail.
  Text tail = Cp437FromUtf16(command_line.substr(i));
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

}  // namespace trovane
