/*
 * Answers environment lookups by passing them straight to the platform layer, keeping no state
 * between calls.
 */
#include "runtime/environment.h"

namespace trovane {

Text LookUpEnvironment(const std::vector<Text>& entries, const Text& name) {
  return EnvironmentValue(entries, name);
}

Text VariableValue(System& system, const char* name) {
  return system.Variable(name);
}

}  // namespace trovane
