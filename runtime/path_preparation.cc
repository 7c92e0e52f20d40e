#include "runtime/path_preparation.h"

#include <algorithm>
#include <vector>

#include "base/messages.h"

namespace trovane {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char UpperCase(char c) {
  // Only the ASCII letters: DOS upper-cases names this way before the
  // country table is consulted, and the program never consults it.
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Adds the components of `text` (separated by "\" or "/") to `components`,
// resolving "." and "..". `text` starts right after a separator or at the
// start of a relative part; an empty `text` adds nothing.
void AddComponents(const Text& text, std::vector<Text>& components) {
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    Text component = text.substr(start, end - start);
    if (component == ".") {
      // The directory itself.
    } else if (component == "..") {
      // At the root ".." stays at the root, as DOS has it.
      if (!components.empty()) components.pop_back();
    } else {
      components.push_back(std::move(component));
    }
    if (end == text.size()) break;
    start = end + 1;
  }
}

// The DOS file-name characters that can never stand in a name: the
// switch, separator and redirection characters of COMMAND.COM and the
// FCB terminators.
bool IsRefusedCharacter(char c) {
  static constexpr char kRefused[] = "+,:;<=>[]|\"";
  return std::find(std::begin(kRefused), std::end(kRefused) - 1, c) !=
         std::end(kRefused) - 1;
}

bool IsRefusedByte(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  // Control characters and everything from DEL (7Fh) up.
  return byte < 0x20 || byte >= 0x7F || IsRefusedCharacter(c);
}

bool IsValid(const std::vector<Text>& components, size_t full_length) {
  if (full_length > kMaxPreparedPath) return false;
  for (const Text& component : components) {
    if (std::any_of(component.begin(), component.end(), IsRefusedByte)) {
      return false;
    }
    // An 8.3 name has one dot at most.
    if (std::count(component.begin(), component.end(), '.') >= 2) {
      return false;
    }
  }
  // Wildcards name several files; only the last component could match
  // them, and the program opens exactly one file.
  if (!components.empty() &&
      components.back().find_first_of("*?") != Text::npos) {
    return false;
  }
  return true;
}

}  // namespace

namespace {

DiskPath Prepare(Disk& disk, const Text& path, CallSite site) {
  std::vector<Text> components;
  // The names as spelled; what makes a name bad does not depend on case.
  Text spelling;
  // A root of the host's own (a Windows share) stands for the drive and
  // its current directory: the path goes on from there.
  const size_t root = disk.NetworkRoot(path);
  if (root > 0) {
    spelling = path.substr(0, root);
    std::replace(spelling.begin(), spelling.end(), '/', '\\');
    if (root < path.size()) AddComponents(path.substr(root + 1), components);
  } else {
    int drive = disk.CurrentDrive();
    Text rest = path;
    if (path.size() >= 2 && path[1] == ':') {
      char letter = UpperCase(path[0]);
      // A drive "letter" outside A-Z names no drive at all.
      drive = (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
      rest = path.substr(2);
    }
    std::optional<Text> current;
    if (drive >= 0) current = disk.CurrentDirectory(drive);
    if (!current) Raise(kDeviceUnavailable, site);

    if (!rest.empty() && IsSeparator(rest[0])) {
      AddComponents(rest.substr(1), components);
    } else {
      Text directory = *current;
      // The current directory comes without its leading backslash; be
      // lenient about one anyway.
      if (!directory.empty() && IsSeparator(directory[0])) {
        directory.erase(0, 1);
      }
      AddComponents(directory, components);
      AddComponents(rest, components);
    }
    spelling += char('A' + drive);
    spelling += ':';
  }
  spelling += '\\';
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) spelling += '\\';
    spelling += components[i];
  }
  if (!IsValid(components, spelling.size())) Raise(kBadFileName, site);
  return PathOfSpelling(spelling);
}

}  // namespace

DiskPath PathOfSpelling(const Text& spelled) {
  DiskPath path(spelled, spelled);
  std::transform(path.dos.begin(), path.dos.end(), path.dos.begin(), UpperCase);
  return path;
}

DiskPath PreparePathAndSpelling(Disk& disk, const Text& path, CallSite site,
                                size_t own_from) {
  if (own_from >= path.size()) return Prepare(disk, path, site);
  // Case decides nothing in the preparation but the spelling.
  Text spelled = path;
  std::transform(spelled.begin() + own_from, spelled.end(),
                 spelled.begin() + own_from, UpperCase);
  return Prepare(disk, spelled, site);
}

Text PreparePath(Disk& disk, const Text& path, CallSite site) {
  return Prepare(disk, path, site).dos;
}

Text DirectoryForJoin(const Text& directory) {
  if (!directory.empty() &&
      (directory.back() == '\\' || directory.back() == '/')) {
    return directory.substr(0, directory.size() - 1);
  }
  return directory;
}

}  // namespace trovane
