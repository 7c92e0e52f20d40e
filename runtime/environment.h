// The environment lookup: how the program finds the directories of BGFAX
// and Mcmail.
#ifndef TROVANE_RUNTIME_ENVIRONMENT_H_
#define TROVANE_RUNTIME_ENVIRONMENT_H_

#include <vector>

#include "platform/platform.h"

namespace trovane {

// The value of the first entry that spells `name` exactly, byte for byte
// and in the same case, followed by "=": every byte after the "=",
// unchanged. Empty when no entry matches. An empty entry ends the
// environment block, as on DOS, so entries behind it are never seen.
Text LookUpEnvironment(const std::vector<Text>& entries, const Text& name);

// The value of the system's variable `name`, empty when it is absent.
// Looked up when it is needed, so that the environment is not held while
// a file is read.
Text VariableValue(System& system, const char* name);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_ENVIRONMENT_H_
