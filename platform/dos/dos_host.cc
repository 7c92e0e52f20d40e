// The DOS machine: built here, given back here; the start-up code ends the
// process with the returned code as the errorlevel (INT 21h 4Ch).
#include <new>

#include "platform/dos/dos_platform.h"
#include "platform/host.h"

namespace trovane {
namespace {

// In .bss, not on the stack: the stack (its reserve is set in
// dos_build.cmake, and the build prints it) holds the run's console and
// open files, and the disk's read buffer alone is 4 KiB.
dos::DosPlatform* machine = nullptr;
alignas(
    dos::DosPlatform) unsigned char machine_storage[sizeof(dos::DosPlatform)];

}  // namespace

int RunOnHost(int, char**, int (*program)(Platform&)) {
  machine = new (machine_storage) dos::DosPlatform;
  Platform platform = machine->platform();
  int code = program(platform);
  machine->Restore();
  return code;
}

}  // namespace trovane
