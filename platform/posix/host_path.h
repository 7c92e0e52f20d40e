// Finding the host file that a prepared DOS path names.
//
// DOS names are case-blind and the program upper-cases every path it
// prepares, while POSIX names are case-exact. The DOS drive C: is the host's
// root "/"; the path is walked one component at a time. Each component is
// looked up as its source spelled it (`spelled`: the same path before its
// names were upper-cased, e.g. as the BGFAX variable gives it), and only
// when that name is not there, among the entries that equal it ignoring
// ASCII case: the one such entry stands for it, whatever its case (the
// upper-case DOS name too). Where there are several and none is spelled as
// given, the name is refused: a directory MCMAIL put beside the real mcmail
// must not take the records. The names the program adds itself (FAXIN.LOG,
// MCMAIL1.INH) come spelled in upper case, so a run whose variables spell
// the directories as they are reads no directory. Nothing is cached:
// BGFAX and Mcmail change these directories while the program runs.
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
// A component refused for its case twins counts as missing.
HostPath ResolveExisting(const Text& dos_path, const Text& spelled = Text());

// Where a new file of that name goes: its directory resolved as above and
// the last component exactly as the DOS path spells it. 50h when a name
// equal to it ignoring case exists already, so a new file never stands
// beside one that differs only in case; 02h, as for ResolveExisting, when
// several do and none is spelled as given.
HostPath ResolveNew(const Text& dos_path, const Text& spelled = Text());

// The host path that a prepared DOS path stands for, to name it in a
// message: each component as the walk finds it on the disk, and from the
// first that cannot be found (or after a failure) on, the components as
// `spelled` has them (the DOS path's where it is not given). A component
// refused for its case twins is said so after the path (": refused, /a/bbs and
// /a/BBS differ only in case from Bbs"). Empty for a path on a drive other than
// C:.
std::string HostPathForMessage(const Text& dos_path,
                               const Text& spelled = Text());

// Which of the directory entries equal to `name` ignoring case stands for
// it: `name` itself, else the only one. Empty when `entries` holds none,
// or several and not `name`.
std::string ChooseCaseVariant(const std::string& name,
                              const std::vector<std::string>& entries);

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_HOST_PATH_H_
