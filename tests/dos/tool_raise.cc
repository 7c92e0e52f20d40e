// The test tools link the DOS runtime without the program's failure path:
// a failure the runtime raises (memory ran out, a string grew too long)
// ends the tool at once, with the error number as its exit code.
#include "base/failure.h"
#include "platform/dos/dos_calls.h"

namespace trovane {

void Raise(int number, CallSite) {
  dos::Exit(static_cast<uint8_t>(number));
}

}  // namespace trovane
