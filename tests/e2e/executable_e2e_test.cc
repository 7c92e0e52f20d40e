// The executable as a sysop copies it: the C++ runtime linked in (the C
// library is all it needs), hardened as Debian builds its programs, and the
// installed copy stripped, with its man page and changelog as Debian has
// them.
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
  const std::string man_page = prefix.path() + "/share/man/man1/trovane.1.gz";
  ASSERT_TRUE(std::filesystem::exists(man_page)) << log;
  // gzip -9n: no name and no time stamp in the header (RFC 1952: flag
  // bit 3 FNAME, bytes 4-7 MTIME), so a rebuild gives the same bytes.
  for (const std::string& compressed :
       {man_page, prefix.path() + "/share/doc/trovane/changelog.gz"}) {
    const std::string header =
        Output("od -A n -t x1 -N 8 " + ShellQuote(compressed), &status);
    EXPECT_EQ(header, " 1f 8b 08 00 00 00 00 00\n") << compressed;
  }
  // The footer names the project's version.
  const std::string title =
      Output("gzip -dc " + ShellQuote(man_page) + " | grep '^\\.TH'", &status);
  EXPECT_TRUE(std::regex_match(
      title,
      std::regex(R"(\.TH TROVANE 1 "[^"]+" "Trovane )" TROVANE_PROJECT_VERSION
                 R"(" "User Commands"\n)")))
      << title;

  const std::string sections =
      Output("readelf -S -W " + ShellQuote(installed) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << sections;
  EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
  EXPECT_EQ(sections.find(".symtab"), std::string::npos);
  EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
  // Nor what Debian's strip also removes: the compilers' .comment.
  EXPECT_EQ(sections.find(".comment"), std::string::npos) << sections;
  EXPECT_LT(std::filesystem::file_size(installed),
            std::filesystem::file_size(TROVANE_BINARY));
  EXPECT_EQ(NeededLibraries(installed), NeededLibraries(TROVANE_BINARY));

  const std::string version =
      Output(ShellQuote(installed) + " --version", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(version, "Trovane " TROVANE_PROJECT_VERSION "\n");
}

// Debian's hardening, each as readelf shows it in the program.
struct Hardening {
  const char* what;
  const char* readelf;  // readelf's options
  const char* pattern;  // a line of its answer that shows the feature
};

TEST(ExecutableE2eTest, IsHardened) {
#ifndef TROVANE_HARDENED
  GTEST_SKIP() << "the sanitizer, fuzz and debug builds are not hardened";
#endif
  const Hardening kFeatures[] = {
      {"position-independent executable (-pie)", "-h", R"(Type:\s+DYN)"},
      {"read-only relocations (-z relro)", "-l -W", R"(\bGNU_RELRO\b)"},
      {"bound at start (-z now)", "-d",
       R"(\(FLAGS\)\s+BIND_NOW|Flags:.*\bNOW\b)"},
      {"stack guards (-fstack-protector-strong)", "--dyn-syms -W",
       R"(\b__stack_chk_fail\b)"},
      // The checked open that the fortified fcntl.h calls for every open
      // of two arguments (the POSIX disk has such opens).
      {"checked calls (-D_FORTIFY_SOURCE=2)", "--dyn-syms -W",
       R"(\b__open_2\b)"},
  };
  for (const Hardening& feature : kFeatures) {
    int status = -1;
    const std::string answer =
        Output(std::string("readelf ") + feature.readelf + " " +
                   ShellQuote(TROVANE_BINARY) + " 2>&1",
               &status);
    ASSERT_EQ(status, 0) << answer;
    EXPECT_TRUE(std::regex_search(answer, std::regex(feature.pattern)))
        << feature.what << ": readelf " << feature.readelf << " shows no "
        << feature.pattern;
  }
}

}  // namespace
}  // namespace trovane::e2e
