// The environment lookup: how the program finds the directories of BGFAX
// and Mcmail.
#ifndef TROVANE_RUNTIME_ENVIRONMENT_H_
#define TROVANE_RUNTIME_ENVIRONMENT_H_

#include <vector>

#include "platform/platform.h"

namespace trovane {

// EnvironmentValue (platform.h) on a copy of the block.
Text LookUpEnvironment(const std::vector<Text>& entries, const Text& name);

// The value of the system's variable `name`, empty when it is absent.
// Looked up when it is needed, so that the environment is not held while
// a file is read.
Text VariableValue(System& system, const char* name);

}  // namespace trovane

#endif  // TROVANE_RUNTIME_ENVIRONMENT_H_
