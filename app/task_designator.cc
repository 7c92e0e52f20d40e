#include "app/task_designator.h"

namespace trovane {
namespace {

// The tail's bytes after the leading spaces, up to the first CR or NUL.
Text Argument(const Text& command_tail) {
  size_t start = command_tail.find_first_not_of(' ');
  if (start == Text::npos) return "";
  size_t end = command_tail.find_first_of(Text("\r\0", 2), start);
  if (end == Text::npos) end = command_tail.size();
  return command_tail.substr(start, end - start);
}

}  // namespace

Text TaskDesignator(const Text& command_tail) {
  Text designator = Argument(command_tail);
  for (char& c : designator) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return designator;
}

Request RequestOf(const Text& command_tail) {
  // Matched before upper-casing: "-H" stays task H.
  const Text argument = Argument(command_tail);
  if (argument.empty()) return Request::kUsage;
  if (argument == "--help" || argument == "-h" || argument == "/?") {
    return Request::kUsage;
  }
  if (argument == "--version") return Request::kVersion;
  return Request::kTransfer;
}

CommandLine ReadCommandLine(const Text& command_tail) {
  CommandLine line;
  line.request = RequestOf(command_tail);
  line.designator = TaskDesignator(command_tail);
  line.asks_help = line.request == Request::kUsage && !line.designator.empty();
  if (line.request != Request::kTransfer) line.designator.clear();
  return line;
}

}  // namespace trovane
