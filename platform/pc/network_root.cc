#include "platform/pc/network_root.h"

namespace trovane {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The end of the name that starts at `at`: the next separator of
// `separators` kind, or the path's end.
size_t NameEnd(std::string_view path, size_t at, bool any_separator) {
  while (at < path.size() &&
         !(any_separator ? IsSeparator(path[at]) : path[at] == '\\')) {
    ++at;
  }
  return at;
}

// "server\share" from `at` on, both names there: the end of the share.
size_t ShareEnd(std::string_view path, size_t at, bool any_separator) {
  const size_t server_end = NameEnd(path, at, any_separator);
  if (server_end == at || server_end == path.size()) return 0;
  const size_t share_end = NameEnd(path, server_end + 1, any_separator);
  return share_end == server_end + 1 ? 0 : share_end;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

size_t NetworkRootLength(std::string_view path) {
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1])) {
    return 0;
  }
  if (path.substr(0, 4) == "\\\\?\\") {
    // "\\?\C:" or "\\?\UNC\server\share", then "\" or the end.
    const std::string_view rest = path.substr(4);
    if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':' &&
        (rest.size() == 2 || rest[2] == '\\')) {
      return 6;
    }
    if (rest.size() > 4 && EqualIgnoringCase(rest.substr(0, 4), "UNC\\")) {
      return ShareEnd(path, 8, /*any_separator=*/false);
    }
    return 0;
  }
  // The device namespace ("\\.\COM1") and "\\?" written with a slash.
  if (path[2] == '.' || path[2] == '?') return 0;
  return ShareEnd(path, 2, /*any_separator=*/true);
}

}  // namespace trovane
