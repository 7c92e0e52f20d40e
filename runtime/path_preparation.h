// Preparing a path: every path the program opens is made into a full DOS
// path and tested before the operating system receives it.
#ifndef TROVANE_RUNTIME_PATH_PREPARATION_H_
#define TROVANE_RUNTIME_PATH_PREPARATION_H_

#include "base/failure.h"
#include "platform/platform.h"

namespace trovane {

// The longest full path the program hands to DOS ("C:\" included).
inline constexpr size_t kMaxPreparedPath = 129;

// Returns the full path: drive letter and colon, a backslash, then the
// components from the root, "\" and "/" both read as separators and
// written as "\", a-z upper-cased, "." and ".." resolved (".." at the root
// stays at the root). Empty components (a doubled backslash) are kept.
//
// Raises 68 "Device unavailable" when the drive has no current directory,
// and 64 "Bad file name" when the full path holds a byte below 20h or of
// 7Fh and above, one of + , : ; < = > [ ] | " (the drive's colon aside), a
// "*" or "?" in its last component, a component with two dots, or more
// than kMaxPreparedPath characters. Both report `site`.
Text PreparePath(Disk& disk, const Text& path, CallSite site);

// The same preparation, with the path also as its source spelled the
// names: `dos` as PreparePath gives it, `spelled` the same full path with
// the case of `path` and of the current directory kept. One answer of the
// current directory serves both. From `own_from` on, `path` holds the
// names the program adds itself ("\FAXIN.LOG", "\Mcmail1.Inh" after a
// variable's value): no variable spells them, and they count as spelled
// in upper case, the DOS names the program creates.
DiskPath PreparePathAndSpelling(Disk& disk, const Text& path, CallSite site,
                                size_t own_from = Text::npos);

// A prepared path from its spelling alone: the DOS path is the spelling
// with its letters upper-cased, as the preparation makes it.
DiskPath PathOfSpelling(const Text& spelled);

// A directory's value as a file name is joined to it: one trailing "\" or
// "/" dropped, as a shell's completion adds one ("C:\BGFAX\"), so that the
// name that follows does not stand after an empty component. "C:\" becomes
// "C:", which the joined "\FAXIN.LOG" makes the root again.
Text DirectoryForJoin(const Text& directory);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_PATH_PREPARATION_H_
