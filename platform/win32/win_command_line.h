// The DOS program segment prefix's view of a Windows process: the command
// tail and the environment. Pure: it builds and is tested on every platform.
#ifndef TROVANE_PLATFORM_WIN32_WIN_COMMAND_LINE_H_
#define TROVANE_PLATFORM_WIN32_WIN_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace trovane::win32 {

// The arguments of a Windows command line (GetCommandLineW) as the C
// runtime splits it for main: the program name first (double quotes group,
// it ends at the first space or tab outside them), then each argument,
// with blanks outside quotes between them, double quotes grouping,
// backslashes doubled before a quote, "" inside quotes a quote.
std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line);

// The DOS command tail of a Windows command line: the arguments after the
// program name as the C runtime splits them, each after one blank (as on
// POSIX), in code page 437, cut to 126 bytes and closed by CR. So a blank
// that cmd leaves in the line before a redirection is no part of it, and a
// quoted argument keeps its blanks.
Text DosCommandTail(std::u16string_view command_line);

// The environment block (GetEnvironmentStringsW: NUL-ended entries, an empty
// one at the end) as raw DOS entries "NAME=value" in code page 437. Entries
// beginning with "=" are Windows' own (the per-drive directories "=C:=...")
// and no DOS program ever saw them; they are left out. Names are upper-cased
// as COMMAND.COM's SET stored them, since Windows names are not
// case-sensitive: "Bgfax" set in cmd.exe is the BGFAX variable. Values are
// left exactly as they are.
std::vector<Text> DosEnvironment(const char16_t* block);

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN_COMMAND_LINE_H_
