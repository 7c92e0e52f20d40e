#include "runtime/environment.h"

namespace trovane {

Text LookUpEnvironment(const std::vector<Text>& entries, const Text& name) {
  for (const Text& entry : entries) {
    // The DOS environment block ends at its first empty entry.
    if (entry.empty()) break;
    if (entry.size() > name.size() &&
        entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return Text();
}

Text VariableValue(System& system, const char* name) {
  return LookUpEnvironment(system.Environment(), name);
}

}  // namespace trovane
