#include "platform/posix/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/errno_map.h"

namespace trovane::posix {
namespace {

// DOS error 0Fh, invalid drive.
constexpr uint8_t kDosInvalidDrive = 0x0F;

// The only drive, C:, is the host's root.
constexpr char kDrivePrefix[] = "C:\\";

char LowerCase(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerCase(x) == LowerCase(y);
         });
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

DosError Code(uint8_t code) {
  DosError error;
  error.code = code;
  return error;
}

// The entry of `directory` that stands for `name`. `*missing` says that
// none does; other failures come back as the DosError.
DosError FindEntry(const std::string& directory, const std::string& name,
                   std::string* found, bool* missing) {
  *missing = false;
  struct stat info;
  if (lstat(Join(directory, name).c_str(), &info) == 0) {
    *found = name;
    return {};
  }
  if (errno != ENOENT) {
    return DosErrorFromErrno(errno, HostOperation::kResolve);
  }
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) {
    return DosErrorFromErrno(errno, HostOperation::kResolve);
  }
  std::vector<std::string> variants;
  while (const dirent* entry = readdir(listing)) {
    std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualIgnoringCase(entry_name, name)) variants.push_back(entry_name);
  }
  closedir(listing);
  *found = ChooseCaseVariant(name, variants);
  *missing = found->empty();
  return {};
}

struct Parsed {
  DosError error;
  std::vector<std::string> components;
};

Parsed Split(const Text& dos_path) {
  Parsed parsed;
  const size_t prefix = sizeof kDrivePrefix - 1;
  if (dos_path.compare(0, prefix, kDrivePrefix) != 0) {
    parsed.error = Code(kDosInvalidDrive);
    return parsed;
  }
  size_t start = prefix;
  while (true) {
    size_t end = dos_path.find('\\', start);
    if (end == Text::npos) {
      parsed.components.push_back(dos_path.substr(start));
      break;
    }
    parsed.components.push_back(dos_path.substr(start, end - start));
    start = end + 1;
  }
  return parsed;
}

// Walks every component but the last; the result is the host directory.
HostPath ResolveDirectory(const std::vector<std::string>& components) {
  HostPath result;
  result.path.assign(1, '/');  // the root of drive C:
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    if (components[i].empty()) {
      result.error = Code(kDosPathNotFound);
      return result;
    }
    std::string found;
    bool missing = false;
    result.error = FindEntry(result.path, components[i], &found, &missing);
    if (!result.error.ok()) return result;
    if (missing) {
      result.error = Code(kDosPathNotFound);
      return result;
    }
    std::string next = Join(result.path, found);
    struct stat info;
    if (stat(next.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      result.error = Code(kDosPathNotFound);
      return result;
    }
    result.path = next;
  }
  return result;
}

// Where both resolutions start: the drive checked, every component but the
// last walked, and the last looked up in the directory found.
struct LastComponent {
  // The directory; or, when `settled`, the whole answer already (a failure,
  // or "C:\" itself).
  HostPath result;
  bool settled = false;
  std::string name;   // the last component as the DOS path spells it
  std::string found;  // the entry that stands for it; empty when none does
};

LastComponent FindLast(const Text& dos_path, bool root_is_a_result) {
  LastComponent last;
  last.settled = true;
  Parsed parsed = Split(dos_path);
  if (!parsed.error.ok()) {
    last.result.error = parsed.error;
    return last;
  }
  last.result = ResolveDirectory(parsed.components);
  if (!last.result.error.ok()) return last;
  last.name = parsed.components.back();
  if (last.name.empty()) {
    // "C:\" is the root itself; a trailing backslash anywhere else leaves
    // an empty name.
    if (!root_is_a_result || parsed.components.size() != 1) {
      last.result.error = Code(kDosPathNotFound);
    }
    return last;
  }
  bool missing = false;
  last.result.error =
      FindEntry(last.result.path, last.name, &last.found, &missing);
  last.settled = !last.result.error.ok();
  return last;
}

}  // namespace

std::string ChooseCaseVariant(const std::string& name,
                              const std::vector<std::string>& entries) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerCase);
  std::string smallest;
  for (const std::string& entry : entries) {
    if (!EqualIgnoringCase(entry, name)) continue;
    if (entry == name) return entry;
  }
  for (const std::string& entry : entries) {
    if (entry == lower) return entry;
  }
  for (const std::string& entry : entries) {
    if (!EqualIgnoringCase(entry, name)) continue;
    if (smallest.empty() || entry < smallest) smallest = entry;
  }
  return smallest;
}

HostPath ResolveExisting(const Text& dos_path) {
  LastComponent last = FindLast(dos_path, /*root_is_a_result=*/true);
  if (last.settled) return last.result;
  if (last.found.empty()) {
    last.result.error = Code(kDosFileNotFound);
    return last.result;
  }
  last.result.path = Join(last.result.path, last.found);
  return last.result;
}

std::string HostPathForMessage(const Text& dos_path) {
  Parsed parsed = Split(dos_path);
  if (!parsed.error.ok()) return "";
  std::string path(1, '/');
  bool found_so_far = true;
  for (const std::string& component : parsed.components) {
    std::string name = component;
    if (found_so_far && !component.empty()) {
      std::string found;
      bool missing = false;
      found_so_far =
          FindEntry(path, component, &found, &missing).ok() && !missing;
      if (found_so_far) name = found;
    }
    path = Join(path, name);
  }
  return path;
}

HostPath ResolveNew(const Text& dos_path) {
  LastComponent last = FindLast(dos_path, /*root_is_a_result=*/false);
  if (last.settled) return last.result;
  if (!last.found.empty()) {
    last.result.error = Code(kDosFileExists);
    return last.result;
  }
  last.result.path = Join(last.result.path, last.name);
  return last.result;
}

}  // namespace trovane::posix
