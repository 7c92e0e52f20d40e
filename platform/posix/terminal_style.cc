#include "platform/posix/terminal_style.h"

#include <cstdlib>
#include <string_view>

namespace trovane::posix {

namespace {

bool Set(const char* value) {
  return value != nullptr && value[0] != '\0';
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A locale name is language[_territory][.codeset][@modifier]; the codeset
// is compared as glibc normalises it: letters and digits only, in lower
// case ("UTF-8", "utf8" and "UTF_8" are one).
bool NamesUtf8(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string_view rest = "utf8";
  for (char c : codeset) {
    const char l = Lower(c);
    const bool alnum = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9');
    if (!alnum) continue;
    if (rest.empty() || rest.front() != l) return false;
    rest.remove_prefix(1);
  }
  return rest.empty();
}

}  // namespace

TerminalStyle StyleFromEnvironment(const char* term, const char* lc_all,
                                   const char* lc_ctype, const char* lang) {
  TerminalStyle style;
  const char* locale = Set(lc_all)     ? lc_all
                       : Set(lc_ctype) ? lc_ctype
                       : Set(lang)     ? lang
                                       : nullptr;
  style.utf8 = locale != nullptr && NamesUtf8(locale);
  // terminfo's "dumb" has no cursor addressing; without TERM nothing is
  // known of the terminal, so nothing is assumed.
  style.addressable = Set(term) && std::string_view(term) != "dumb";
  return style;
}

TerminalStyle StyleOfThisProcess() {
  return StyleFromEnvironment(std::getenv("TERM"), std::getenv("LC_ALL"),
                              std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

}  // namespace trovane::posix
