#include "runtime/start_up.h"

#include "console/console.h"

namespace trovane {
namespace {

// DOS 2.10 as DOS compares versions: major * 256 + minor.
constexpr int kOldestVersion = 0x020A;
// Written with the DOS line end before it and none after it.
constexpr char kTooOld[] = "\r\nRequires DOS 2.10 or later";

}  // namespace

StartUp StartUpCheck(Runtime& runtime) {
  System& system = runtime.platform.system;
  DosVersion version = system.Version();
  runtime.version = version;
  // DOS 1.x has no handles to write a refusal to.
  if (version.major < 2) return StartUp::kEnd;
  if (version.Packed() < kOldestVersion) {
    // The console flags are not settled yet: straight to handle 1.
    system.WriteStdout(kTooOld, sizeof kTooOld - 1);
    return StartUp::kEnd;
  }
  system.InterceptDeviceErrors(true);
  runtime.console.SettleFlags();
  runtime.saved_break_checking = system.BreakChecking();
  // Nothing the run does should be cut short by Ctrl-Break.
  system.SetBreakChecking(false);
  return StartUp::kRun;
}

}  // namespace trovane
