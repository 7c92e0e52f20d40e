// The roots of a Windows path that are no DOS drive: a network share
// ("\\server\share") and the paths Windows hands to the file system as
// they stand ("\\?\C:", "\\?\UNC\server\share"). Pure, so that the
// Windows backend and the tests' fake disk read them alike on every host.
#ifndef TROVANE_PLATFORM_PC_NETWORK_ROOT_H_
#define TROVANE_PLATFORM_PC_NETWORK_ROOT_H_

#include <cstddef>
#include <string_view>

namespace trovane {

// How many bytes of `path` such a root takes: up to, not including, the
// separator after it (or the path's end), 0 when the path begins with no
// such root. "\\server\share" takes "\" or "/" as its separators, as
// Windows does; "\\?\" only "\", as Windows does there. The device
// namespace ("\\.\") and a server without a share are no root.
size_t NetworkRootLength(std::string_view path);

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_NETWORK_ROOT_H_
