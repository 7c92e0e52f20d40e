// The task designator: which Mcmail task the run is for.
#ifndef TROVANE_APP_TASK_DESIGNATOR_H_
#define TROVANE_APP_TASK_DESIGNATOR_H_

#include "platform/platform.h"

namespace trovane {

// Forms the designator from the raw DOS command tail: leading spaces (and
// only spaces) skipped, the bytes up to the first CR or NUL, a-z upper-cased.
// Trailing spaces stay. Empty selects the usage run.
Text TaskDesignator(const Text& command_tail);

}  // namespace trovane

#endif  // TROVANE_APP_TASK_DESIGNATOR_H_
