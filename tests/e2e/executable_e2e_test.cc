// The executable as a sysop copies it: the C++ runtime linked in (the C
// library is all it needs), and the installed copy stripped.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "run_binary.h"
#include "tmux_harness.h"

namespace trovane::e2e {
namespace {

// What a command writes to standard output; its exit status in `status`.
std::string Output(const std::string& command, int* status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    text.append(buffer, got);
  }
  *status = pclose(pipe);
  return text;
}

std::vector<std::string> NeededLibraries(const std::string& program) {
  int status = -1;
  const std::string dynamic =
      Output("readelf -d " + ShellQuote(program) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << dynamic;
  std::vector<std::string> needed;
  static const std::regex kNeeded(
      R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  for (std::sregex_iterator it(dynamic.begin(), dynamic.end(), kNeeded), end;
       it != end; ++it) {
    needed.push_back((*it)[1]);
  }
  return needed;
}

TEST(ExecutableE2eTest, NeedsOnlyTheCLibrary) {
#ifdef TROVANE_SHARED_RUNTIME
  GTEST_SKIP() << "a sanitizer build links its runtimes as shared libraries";
#endif
  const std::vector<std::string> needed = NeededLibraries(TROVANE_BINARY);
  ASSERT_FALSE(needed.empty()) << "readelf found no libraries at all";
  for (const std::string& library : needed) {
    EXPECT_TRUE(library.rfind("libc.so", 0) == 0 ||
                library.rfind("ld-linux", 0) == 0)
        << "needs " << library;
  }
}

TEST(ExecutableE2eTest, InstalledCopyIsStrippedAndRuns) {
  ScratchDir prefix;
  int status = -1;
  const std::string log =
      Output("cmake --install " + ShellQuote(TROVANE_BUILD_DIR) + " --prefix " +
                 ShellQuote(prefix.path()) + " --strip 2>&1",
             &status);
  ASSERT_EQ(status, 0) << log;
  const std::string installed = prefix.path() + "/bin/trovane";
  ASSERT_TRUE(std::filesystem::exists(installed)) << log;
  EXPECT_TRUE(
      std::filesystem::exists(prefix.path() + "/share/man/man1/trovane.1"));

  const std::string sections =
      Output("readelf -S -W " + ShellQuote(installed) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << sections;
  EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
  EXPECT_EQ(sections.find(".symtab"), std::string::npos);
  EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
  EXPECT_LT(std::filesystem::file_size(installed),
            std::filesystem::file_size(TROVANE_BINARY));
  EXPECT_EQ(NeededLibraries(installed), NeededLibraries(TROVANE_BINARY));

  const std::string version =
      Output(ShellQuote(installed) + " --version", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(version, "Trovane " TROVANE_PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace trovane::e2e
