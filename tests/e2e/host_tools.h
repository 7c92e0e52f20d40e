// The host tools some end-to-end tests run the program under: strace to
// slow or fail chosen system calls, prlimit to set a resource limit, a
// shell to set a signal's disposition before the program starts. Each is
// looked up on the test's own PATH; a test whose tool is missing or cannot
// run here skips with the reason.
#ifndef TROVANE_TESTS_E2E_HOST_TOOLS_H_
#define TROVANE_TESTS_E2E_HOST_TOOLS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace trovane::e2e {

// The full path of `name` on PATH; empty when it is not there.
std::string ToolPath(const std::string& name);

// Why strace cannot trace the program here (not installed, ptrace
// refused); empty when it can.
std::string StraceUnusable();

// The environment a run gets under `wrapper`. In a sanitizer build a
// program run under strace goes without LeakSanitizer, which cannot work
// under ptrace and would end the run with a failure of its own; everything
// else of the sanitizers still checks the run.
std::vector<std::string> EnvironmentUnder(
    const std::vector<std::string>& wrapper, std::vector<std::string> env);

// The words that run a program under strace with `injections` (each an
// "-e inject=..." expression's value), tracing only the calls they name
// and writing the trace nowhere. Threads and children are followed.
std::vector<std::string> StraceWrapper(
    const std::vector<std::string>& injections);

// The words that run a program with `signals` (shell names: XFSZ, INT)
// ignored from its start, as a parent that ignores them would leave them.
std::vector<std::string> IgnoringSignals(const std::string& signals);

// The one child of `parent`: the program that strace (or another wrapper
// that forks) runs; 0 while there is none yet.
pid_t ChildOf(pid_t parent);

// `first` then `second`: wrappers run one inside the other.
std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& second);

}  // namespace trovane::e2e

#define TROVANE_SKIP_WITHOUT_STRACE()                   \
  do {                                                  \
    std::string why = ::trovane::e2e::StraceUnusable(); \
    if (!why.empty()) GTEST_SKIP() << why;              \
  } while (0)

#define TROVANE_SKIP_WITHOUT_TOOL(name)                                      \
  do {                                                                       \
    if (::trovane::e2e::ToolPath(name).empty()) {                            \
      GTEST_SKIP() << name << " is not installed (tools/install-deps test)"; \
    }                                                                        \
  } while (0)

#endif  // TROVANE_TESTS_E2E_HOST_TOOLS_H_
