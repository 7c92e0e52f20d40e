// Finding the host file that a prepared DOS path names.
//
// DOS names are case-blind and the program upper-cases every path it
// prepares, while POSIX names are case-exact. The DOS drive C: is the host's
// root "/"; the path is walked one component at a time, taking the exact
// name where it exists and otherwise the entry that equals it ignoring
// ASCII case. Nothing is cached: BGFAX and Mcmail change these directories
// while the program runs.
#ifndef TROVANE_PLATFORM_POSIX_HOST_PATH_H_
#define TROVANE_PLATFORM_POSIX_HOST_PATH_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace trovane::posix {

struct HostPath {
  DosError error;    // ok() when `path` is usable
  std::string path;  // the host path, from "/"
};

// The host file for an existing file. A missing, empty (as from a doubled
// backslash) or non-directory component before the last is 03h; a missing
// last component is 02h. Paths on another drive than C: are 0Fh.
HostPath ResolveExisting(const Text& dos_path);

// Where a new file of that name goes: its directory resolved as above and
// the last component exactly as the DOS path spells it. 50h when a name
// equal to it ignoring case exists already, so a new file never stands
// beside one that differs only in case.
HostPath ResolveNew(const Text& dos_path);

// The host path that a prepared DOS path stands for, to name it in a
// message: each component as the walk finds it on the disk, and from the
// first that cannot be found (or after a failure) on, the components as
// the DOS path spells them. Empty for a path on a drive other than C:.
std::string HostPathForMessage(const Text& dos_path);

// Which of several directory entries equal to `name` ignoring case stands
// for it: `name` itself, then the all-lower-case spelling, then the
// byte-wise smallest. Empty when `entries` holds none.
std::string ChooseCaseVariant(const std::string& name,
                              const std::vector<std::string>& entries);

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_HOST_PATH_H_
