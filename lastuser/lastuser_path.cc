#include "lastuser/lastuser_path.h"

#include "runtime/path_preparation.h"

namespace trovane {

Text BuildLastuserPath(const Text& mcmail_value, const Text& designator) {
  Text path = DirectoryForJoin(mcmail_value);
  path += "\\Mcmail";
  // Mcmail numbers its tasks by one character: of a two-digit task number
  // only the last digit names the file.
  if (!designator.empty()) path += designator.back();
  path += ".Inh";
  return path;
}

}  // namespace trovane
