#include "platform/win32/win_dos_path.h"

#include <algorithm>

#include "platform/pc/network_root.h"
#include "platform/win32/win_text.h"

namespace trovane::win32 {
namespace {

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

bool IsDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// "X:\" begins the path.
bool HasDriveRoot(std::u16string_view path) {
  return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' &&
         IsSeparator(path[2]);
}

}  // namespace

std::optional<std::u16string> WindowsPathFromDos(const Text& prepared) {
  std::u16string path = Utf16FromCp437(prepared);
  // The root's own backslash ("C:\") begins the first component; every
  // separator after it must be followed by a name.
  size_t start = HasDriveRoot(path) ? 3 : 0;
  // A share's root, and the "\\?\" ones, as the drive's: the names
  // after them must not be empty either.
  const size_t network_root = NetworkRootLength(prepared);
  if (network_root > 0) start = std::min(network_root + 1, path.size());
  if (start == 0 && !path.empty() && IsSeparator(path[0])) start = 1;
  if (start == path.size()) return path;  // the root itself
  bool after_separator = true;
  for (size_t i = start; i < path.size(); ++i) {
    bool separator = IsSeparator(path[i]);
    if (separator && after_separator) return std::nullopt;
    after_separator = separator;
  }
  if (after_separator) return std::nullopt;
  return path;
}

std::optional<int> DriveOfWindowsPath(std::u16string_view full) {
  if (full.size() < 2 || !IsDriveLetter(full[0]) || full[1] != u':') {
    return std::nullopt;
  }
  char16_t letter = full[0];
  if (letter >= u'a') letter = static_cast<char16_t>(letter - (u'a' - u'A'));
  return letter - u'A';
}

std::optional<Text> DosDirectoryFromWindows(std::u16string_view full) {
  if (full.size() == 2 && DriveOfWindowsPath(full)) return Text();
  if (!HasDriveRoot(full)) return std::nullopt;
  std::u16string_view rest = full.substr(3);
  // GetFullPathNameW may keep a closing backslash; DOS never shows one.
  while (!rest.empty() && IsSeparator(rest.back())) rest.remove_suffix(1);
  Text dos = Cp437FromUtf16(rest);
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

}  // namespace trovane::win32
