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

// Every word that begins with '-' is an option, so that no spelling of an
// option a user tries ("-v", "-version", "-x") can name a task by its last
// letter and append a record there.
bool IsOption(const Text& word) {
  return !word.empty() && word[0] == '-';
}

bool AsksHelp(const Text& word) {
  return word == "--help" || word == "-h" || word == "-?" || word == "/?";
}

bool AsksVersion(const Text& word) {
  return word == "--version" || word == "-v" || word == "-V";
}

bool IsAlone(const Text& word) {
  return AsksHelp(word) || AsksVersion(word);
}

// The options that name a task, and the request each makes.
bool TakesTask(const Text& word, Request* request) {
  if (word == "--dry-run") {
    *request = Request::kDryRun;
    return true;
  }
  if (word == "--list") {
    *request = Request::kList;
    return true;
  }
  return false;
}

CommandLine Refused(const Text& why) {
  CommandLine line;
  line.request = Request::kRefused;
  line.refusal = why;
  line.refusal += " (trovane --help shows how to call it)";
  return line;
}

// The first option among the words of `argument`, empty when none is.
Text FirstOption(const Text& argument) {
  size_t at = 0;
  while (at < argument.size()) {
    size_t end = argument.find(' ', at);
    if (end == Text::npos) end = argument.size();
    Text word = argument.substr(at, end - at);
    if (IsOption(word)) return word;
    at = end + 1;
  }
  return "";
}

}  // namespace

Text TaskDesignator(const Text& command_tail) {
  Text designator = Argument(command_tail);
  for (char& c : designator) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return designator;
}

CommandLine ReadCommandLine(const Text& command_tail) {
  // Matched before upper-casing: "-H" stays task H.
  const Text argument = Argument(command_tail);
  CommandLine line;
  if (argument.empty() || AsksHelp(argument)) {
    line.request = Request::kUsage;
    line.asks_help = !argument.empty();
    return line;
  }
  if (AsksVersion(argument)) {
    line.request = Request::kVersion;
    return line;
  }
  const size_t space = argument.find(' ');
  const Text first = argument.substr(0, space);
  Request request = Request::kTransfer;
  const bool takes_task = TakesTask(first, &request);
  const Text rest = !takes_task           ? argument
                    : space == Text::npos ? Text()
                                          : argument.substr(space);
  const Text option = FirstOption(rest);
  if (!option.empty()) {
    if (IsAlone(option)) return Refused(option + " stands alone");
    Request ignored;
    if (TakesTask(option, &ignored)) {
      return Refused(option + " goes before the task");
    }
    return Refused("unknown option " + option);
  }
  line.request = request;
  line.designator = TaskDesignator(rest);
  if (line.designator.empty()) return Refused(first + " needs a task");
  return line;
}

Request RequestOf(const Text& command_tail) {
  return ReadCommandLine(command_tail).request;
}

}  // namespace trovane
