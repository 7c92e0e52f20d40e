#include "platform/posix/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/errno_map.h"
#include "platform/posix/interrupted.h"

namespace trovane::posix {
namespace {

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

// How a lookup of one component ended.
struct Entry {
  DosError error;        // a failure other than "no such name"
  std::string found;     // the entry that stands for the name
  bool missing = false;  // no entry does
  // Several entries differ from the name only in case and none is spelled
  // as given: which one was meant cannot be told, and taking any could be
  // taking a twin that someone else put there.
  std::vector<std::string> twins;
};

// Reads `directory` for the entries equal to `name` ignoring ASCII case,
// into `variants`. A call that a signal interrupts is tried again as every
// open is (interrupted.h); a listing that fails part way is an error, not
// a shorter listing, since a twin missed would make another name look
// like the only one.
DosError ReadVariants(const std::string& directory, const std::string& name,
                      std::vector<std::string>& variants) {
  const int fd = RetryInterrupted([&] {
    return open(directory.c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  });
  if (fd < 0) return DosErrorFromErrno(errno, HostOperation::kResolve);
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    const int refused = errno;
    close(fd);
    return DosErrorFromErrno(refused, HostOperation::kResolve);
  }
  DosError error;
  int interrupted = 0;
  for (;;) {
    errno = 0;
    const dirent* item = readdir(listing);
    if (item == nullptr) {
      if (errno == EINTR && ++interrupted < kInterruptedTries) continue;
      if (errno != 0) error = DosErrorFromErrno(errno, HostOperation::kResolve);
      break;
    }
    interrupted = 0;
    const std::string item_name = item->d_name;
    if (item_name == "." || item_name == "..") continue;
    if (EqualIgnoringCase(item_name, name)) variants.push_back(item_name);
  }
  closedir(listing);
  return error;
}

// The entry of `directory` that stands for `spelled`, the component as its
// source spells it (the names the program adds itself, FAXIN.LOG and
// MCMAIL1.INH, come spelled in upper case): that name itself, which one
// lstat shows; else the directory is read, and the one entry equal to it
// ignoring ASCII case stands for it. The upper-case DOS name, as DOS and
// this program create files, is no exception: a BGFAX put beside bgfax
// when the variable says Bgfax is a twin like any other.
Entry FindEntry(const std::string& directory, const std::string& spelled) {
  Entry entry;
  struct stat info;
  if (RetryInterrupted([&] {
        return lstat(Join(directory, spelled).c_str(), &info);
      }) == 0) {
    entry.found = spelled;
    return entry;
  }
  if (errno != ENOENT) {
    entry.error = DosErrorFromErrno(errno, HostOperation::kResolve);
    return entry;
  }
  std::vector<std::string> variants;
  entry.error = ReadVariants(directory, spelled, variants);
  if (!entry.error.ok()) return entry;
  entry.found = ChooseCaseVariant(spelled, variants);
  entry.missing = variants.empty();
  if (entry.found.empty() && !variants.empty()) {
    std::sort(variants.begin(), variants.end());
    entry.twins = variants;
  }
  return entry;
}

struct Parsed {
  DosError error;
  std::vector<std::string> components;  // as the DOS path has them
  std::vector<std::string> spelled;     // as their source spells them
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

// The components of `dos_path`, each also as `spelled` gives it: `spelled`
// is the same path in other case (the path before its names were
// upper-cased), or else not used.
Parsed SplitAsSpelled(const Text& dos_path, const Text& spelled) {
  Parsed parsed = Split(dos_path);
  parsed.spelled = parsed.components;
  if (spelled.size() == dos_path.size() &&
      EqualIgnoringCase(spelled, dos_path)) {
    parsed.spelled = Split(spelled).components;
  }
  return parsed;
}

// Walks every component but the last; the result is the host directory.
HostPath ResolveDirectory(const Parsed& parsed) {
  const std::vector<std::string>& components = parsed.components;
  HostPath result;
  result.path.assign(1, '/');  // the root of drive C:
  // The usual case in one call: every directory there as its source
  // spells it. A stat of the whole path resolves each of its directories
  // as the walk below would, one by one, so its answer is the walk's.
  std::string whole = result.path;
  bool whole_named = true;
  for (size_t i = 0; i + 1 < components.size() && whole_named; ++i) {
    whole_named = !components[i].empty();
    whole = Join(whole, parsed.spelled[i]);
  }
  struct stat whole_info;
  if (whole_named && components.size() > 1 &&
      stat(whole.c_str(), &whole_info) == 0 && S_ISDIR(whole_info.st_mode)) {
    result.path = whole;
    return result;
  }
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    if (components[i].empty()) {
      result.error = Code(kDosPathNotFound);
      return result;
    }
    // The usual case first: a directory there as its source spells it,
    // which one stat shows. It is what the lookup below would find too,
    // as a name that stat finds is an entry; any other answer takes the
    // lookup's way.
    std::string next = Join(result.path, parsed.spelled[i]);
    struct stat info;
    if (stat(next.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      result.path = next;
      continue;
    }
    Entry entry = FindEntry(result.path, parsed.spelled[i]);
    result.error = entry.error;
    if (!result.error.ok()) return result;
    if (entry.found.empty()) {
      result.error = Code(kDosPathNotFound);
      return result;
    }
    next = Join(result.path, entry.found);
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
  std::string name;    // the last component as the DOS path spells it
  std::string found;   // the entry that stands for it; empty when none does
  bool twins = false;  // several entries differ from it only in case
};

LastComponent FindLast(const Text& dos_path, const Text& spelled,
                       bool root_is_a_result) {
  LastComponent last;
  last.settled = true;
  Parsed parsed = SplitAsSpelled(dos_path, spelled);
  if (!parsed.error.ok()) {
    last.result.error = parsed.error;
    return last;
  }
  last.result = ResolveDirectory(parsed);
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
  Entry entry = FindEntry(last.result.path, parsed.spelled.back());
  last.result.error = entry.error;
  last.found = entry.found;
  last.twins = !entry.twins.empty();
  last.settled = !last.result.error.ok();
  return last;
}

}  // namespace

std::string ChooseCaseVariant(const std::string& name,
                              const std::vector<std::string>& entries) {
  std::string only;
  int matches = 0;
  for (const std::string& entry : entries) {
    if (!EqualIgnoringCase(entry, name)) continue;
    if (entry == name) return entry;
    only = entry;
    ++matches;
  }
  return matches == 1 ? only : std::string();
}

HostPath ResolveExisting(const Text& dos_path, const Text& spelled) {
  LastComponent last = FindLast(dos_path, spelled, /*root_is_a_result=*/true);
  if (last.settled) return last.result;
  if (last.found.empty()) {
    last.result.error = Code(kDosFileNotFound);
    return last.result;
  }
  last.result.path = Join(last.result.path, last.found);
  return last.result;
}

std::string HostPathForMessage(const Text& dos_path, const Text& spelled) {
  Parsed parsed = SplitAsSpelled(dos_path, spelled);
  if (!parsed.error.ok()) return "";
  std::string path(1, '/');
  bool found_so_far = true;
  std::string refusal;
  for (size_t i = 0; i < parsed.components.size(); ++i) {
    const std::string& component = parsed.spelled[i];
    // A name that is not there is named as its source spelled it: the
    // upper-case DOS name would read as if the program had looked for it.
    std::string name = component;
    if (found_so_far && !component.empty()) {
      Entry entry = FindEntry(path, component);
      found_so_far = entry.error.ok() && !entry.found.empty();
      if (found_so_far) name = entry.found;
      if (!entry.twins.empty()) {
        // Said in the message, since nothing else tells why a name that
        // is plainly there was refused.
        refusal = ": refused, ";
        for (size_t i = 0; i < entry.twins.size(); ++i) {
          if (i > 0) refusal += i + 1 == entry.twins.size() ? " and " : ", ";
          refusal += Join(path, entry.twins[i]);
        }
        refusal += " differ only in case from " + component;
      }
    }
    path = Join(path, name);
  }
  return path + refusal;
}

HostPath ResolveNew(const Text& dos_path, const Text& spelled) {
  LastComponent last = FindLast(dos_path, spelled, /*root_is_a_result=*/false);
  if (last.settled) return last.result;
  if (last.twins) {
    // Refused as the open refuses them: a name that stands for none of
    // its twins is not found, for the creation as for the open, so that a
    // dry run (which asks about the creation) and a transfer (which opens
    // and then creates) say the same.
    last.result.error = Code(kDosFileNotFound);
    return last.result;
  }
  if (!last.found.empty()) {
    last.result.error = Code(kDosFileExists);
    return last.result;
  }
  last.result.path = Join(last.result.path, last.name);
  return last.result;
}

}  // namespace trovane::posix
