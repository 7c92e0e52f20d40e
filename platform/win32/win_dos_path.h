// DOS paths and Windows paths. Pure: it builds and is tested on every
// platform.
#ifndef TROVANE_PLATFORM_WIN32_WIN_DOS_PATH_H_
#define TROVANE_PLATFORM_WIN32_WIN_DOS_PATH_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace trovane::win32 {

// The Windows name of a prepared DOS path ("C:\BBS\MCMAIL1.INH", code page
// 437), or of one on a share's root ("\\SERVER\SHARE\MCMAIL1.INH",
// "\\?\C:\BBS\X"). nullopt when DOS would not follow the path: a component
// after the root is empty (two backslashes in a row, or one at the end),
// which Windows would quietly close up but DOS answers with "path not
// found".
std::optional<std::u16string> WindowsPathFromDos(const Text& prepared);

// A drive number (0 = A:) from a full Windows path "X:\...", nullopt for any
// other form (a UNC path "\\server\share" has no drive).
std::optional<int> DriveOfWindowsPath(std::u16string_view full);

// The DOS form of a drive's current directory from its full Windows path:
// without the drive and the leading backslash ("BBS\NODE1", "" at the root),
// in code page 437. nullopt when the path is not of the form "X:\...".
std::optional<Text> DosDirectoryFromWindows(std::u16string_view full);

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN_DOS_PATH_H_
