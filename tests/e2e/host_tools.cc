/*
 * Builds the words that go in front of a program's command line, and probes whether the tools they
 * name work here. Each wrapper ends where the next command begins, so wrappers nest by plain
 * concatenation, the first outermost. A missing tool would leave an empty word in the list, so the
 * skip checks must run first.
 */
#include "host_tools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace trovane::e2e {

std::string ToolPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    if (directory.empty()) continue;
    std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

pid_t ChildOf(pid_t parent) {
  const std::string pid = std::to_string(parent);
  std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
  long child = 0;
  // Stays 0 when the process is gone or has no child yet, so a caller can test for > 0 before it
  // sends a signal.
  children >> child;
  return pid_t(child);
}

std::string StraceUnusable() {
  std::string strace = ToolPath("strace");
  if (strace.empty())
    return "strace is not installed (tools/install-deps test)";
  std::string tru = ToolPath("true");
  std::string command =
      "'" + strace + "' -o /dev/null '" + tru + "' >/dev/null 2>&1";
  int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "strace cannot trace here (ptrace refused in this container?)";
  }
  return "";
}

std::vector<std::string> EnvironmentUnder(
    const std::vector<std::string>& wrapper, std::vector<std::string> env) {
#ifdef TROVANE_SHARED_RUNTIME
  // Looks at every word, since strace may stand behind another wrapper such as prlimit.
  for (const std::string& word : wrapper) {
    const size_t slash = word.rfind('/');
    if (word.substr(slash == std::string::npos ? 0 : slash + 1) == "strace") {
      env.push_back("ASAN_OPTIONS=detect_leaks=0");
      break;
    }
  }
#else
  (void)wrapper;
#endif
  return env;
}

std::vector<std::string> StraceWrapper(
    const std::vector<std::string>& injections) {
  std::vector<std::string> words{ToolPath("strace"), "-f", "-qq", "-o",
                                 "/dev/null"};
  std::string traced;
  for (const std::string& injection : injections) {
    words.push_back("-e");
    words.push_back("inject=" + injection);
    // "fcntl:delay_enter=400000" gives "fcntl"; with a flock injection after it, the filter
    // becomes "trace=fcntl,flock".
    std::string call = injection.substr(0, injection.find(':'));
    traced += (traced.empty() ? "" : ",") + call;
  }
  // These two words must stay last: tests insert "-P" and a path at end() - 2.
  words.push_back("-e");
  words.push_back("trace=" + traced);
  return words;
}

std::vector<std::string> IgnoringSignals(const std::string& signals) {
  // An ignored signal stays ignored across exec. The last "sh" becomes $0, so the words appended
  // after it are exactly "$@".
  return {ToolPath("sh"), "-c", "trap '' " + signals + "; exec \"$@\"", "sh"};
}

std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace trovane::e2e
