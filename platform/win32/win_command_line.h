// The DOS program segment prefix's view of a Windows process: the command
// tail and the environment. Pure: it builds and is tested on every platform.
#ifndef TROVANE_PLATFORM_WIN32_WIN_COMMAND_LINE_H_
#define TROVANE_PLATFORM_WIN32_WIN_COMMAND_LINE_H_

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace trovane {

// The DOS command tail of a Windows command line (GetCommandLineW): what
// follows the program name, read by the C runtime's rule for the name
// (double quotes group, the name ends at the first space or tab outside
// them), in code page 437, cut to 126 bytes and closed by CR.
Text DosCommandTail(std::u16string_view command_line);

// The environment block (GetEnvironmentStringsW: NUL-ended entries, an empty
// one at the end) as raw DOS entries "NAME=value" in code page 437. Entries
// beginning with "=" are Windows' own (the per-drive directories "=C:=...")
// and no DOS program ever saw them; they are left out. Names are upper-cased
// as COMMAND.COM's SET stored them, since Windows names are not
// case-sensitive: "Bgfax" set in cmd.exe is the BGFAX variable. Values are
// left exactly as they are.
std::vector<Text> DosEnvironment(const char16_t* block);

}  // namespace trovane

#endif  // TROVANE_PLATFORM_WIN32_WIN_COMMAND_LINE_H_
