// The name of the Mcmail Lastuser file of one task.
#ifndef TROVANE_LASTUSER_LASTUSER_PATH_H_
#define TROVANE_LASTUSER_LASTUSER_PATH_H_

#include "platform/platform.h"

namespace trovane {

// Where the Lastuser path comes from, as a failure line names it.
inline constexpr const char kFromMcmailAndTask[] =
    "MCMAIL and the task argument";

// The value of MCMAIL (empty when it is absent; one trailing separator
// dropped, DirectoryForJoin), "\Mcmail", the last byte of the task
// designator and ".Inh", joined with nothing between them. No other
// separator is tested, added or removed: the path preparation and the disk
// decide what the result names.
Text BuildLastuserPath(const Text& mcmail_value, const Text& designator);

// Where, in a path BuildLastuserPath made, the name it adds ("\Mcmail1.Inh")
// begins: the program's own name, which no variable spells (see
// PreparePathAndSpelling). Text::npos for a path without it.
size_t LastuserNameStart(const Text& path);

// The Lastuser path of `designator` by the system's MCMAIL variable, as a
// run takes it.
Text LastuserPath(System& system, const Text& designator);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_LASTUSER_PATH_H_
