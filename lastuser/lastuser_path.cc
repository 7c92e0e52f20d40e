#include "lastuser/lastuser_path.h"

#include "runtime/environment.h"
#include "runtime/path_preparation.h"

namespace trovane {
namespace {

constexpr char kNameStart[] = "\\Mcmail";

}  // namespace

Text BuildLastuserPath(const Text& mcmail_value, const Text& designator) {
  Text path = DirectoryForJoin(mcmail_value);
  path += kNameStart;
  // Mcmail numbers its tasks by one character: of a two-digit task number
  // only the last digit names the file.
  if (!designator.empty()) path += designator.back();
  path += ".Inh";
  return path;
}

size_t LastuserNameStart(const Text& path) {
  // The last one: MCMAIL may name a directory Mcmail itself, while what
  // follows the added name (the task's byte and ".Inh") cannot hold it.
  return path.rfind(kNameStart);
}

Text LastuserPath(System& system, const Text& designator) {
  return BuildLastuserPath(VariableValue(system, "MCMAIL"), designator);
}

}  // namespace trovane
