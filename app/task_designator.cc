#include "app/task_designator.h"

namespace trovane {

Text TaskDesignator(const Text& command_tail) {
  size_t start = command_tail.find_first_not_of(' ');
  if (start == Text::npos) return "";
  size_t end = command_tail.find_first_of(Text("\r\0", 2), start);
  if (end == Text::npos) end = command_tail.size();
  Text designator = command_tail.substr(start, end - start);
  for (char& c : designator) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return designator;
}

}  // namespace trovane
