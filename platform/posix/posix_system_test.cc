#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/posix/test_pty.h"
#include "tests/support/temp_tree.h"

extern char** environ;

namespace trovane::posix {
namespace {

struct TailCase {
  const char* what;
  std::vector<std::string> arguments;  // after the program name
  Text expected;
};

void PrintTo(const TailCase& c, std::ostream* os) {
  *os << c.what;
}

class CommandTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, AsDosPassesIt) {
  const TailCase& c = GetParam();
  std::vector<const char*> argv{"trovane"};
  for (const std::string& argument : c.arguments) {
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);
  EXPECT_EQ(CommandTailFromArguments(int(argv.size()) - 1, argv.data()),
            c.expected)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTailTest,
    ::testing::Values(
        TailCase{"no arguments", {}, "\r"},
        TailCase{"task number", {"01"}, " 01\r"},
        TailCase{"several arguments", {"1", "two", "3"}, " 1 two 3\r"},
        TailCase{"an empty argument", {""}, " \r"},
        TailCase{"spaces inside an argument stay", {"a  b"}, " a  b\r"},
        TailCase{"126 bytes fit",
                 {std::string(125, 'x')},
                 " " + std::string(125, 'x') + "\r"},
        TailCase{"longer tails are cut",
                 {std::string(200, 'y')},
                 " " + std::string(125, 'y') + "\r"}));

TEST(PosixSystemTest, EnvironmentInOrder) {
  setenv("TROVANE_INTAKE_TEST", "C:\\BG FAX ", 1);
  PosixSystem system(1, nullptr);
  std::vector<Text> entries = system.Environment();
  size_t i = 0;
  for (char** entry = environ; *entry != nullptr; ++entry, ++i) {
    ASSERT_LT(i, entries.size());
    EXPECT_EQ(entries[i], *entry);
  }
  EXPECT_EQ(i, entries.size());
  EXPECT_NE(std::find(entries.begin(), entries.end(),
                      "TROVANE_INTAKE_TEST=C:\\BG FAX "),
            entries.end());
  unsetenv("TROVANE_INTAKE_TEST");
}

TEST(PosixSystemTest, VersionAndYear) {
  PosixSystem system(1, nullptr);
  EXPECT_EQ(system.Version().Packed(), 0x0500);
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  EXPECT_EQ(system.CurrentYear(), local.tm_year + 1900);
}

void Marker(int) {}

sighandler_t Disposition(int signal_number) {
  struct sigaction current;
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler;
}

TEST(PosixSystemTest, BreakCheckingIsTheInterruptSignals) {
  signal(SIGINT, Marker);
  signal(SIGQUIT, SIG_DFL);
  {
    PosixSystem system(1, nullptr);
    EXPECT_TRUE(system.BreakChecking());
    system.SetBreakChecking(false);
    EXPECT_FALSE(system.BreakChecking());
    EXPECT_EQ(Disposition(SIGINT), SIG_IGN);
    EXPECT_EQ(Disposition(SIGQUIT), SIG_IGN);
    // Switching it off twice must not lose what was saved.
    system.SetBreakChecking(false);
    system.SetBreakChecking(true);
    EXPECT_TRUE(system.BreakChecking());
    EXPECT_EQ(Disposition(SIGINT), Marker);
    EXPECT_EQ(Disposition(SIGQUIT), SIG_DFL);
    system.SetBreakChecking(false);
  }
  // The end of the system object puts them back too.
  EXPECT_EQ(Disposition(SIGINT), Marker);
  signal(SIGINT, SIG_DFL);
}

TEST(PosixSystemTest, BrokenPipeDoesNotKill) {
  signal(SIGPIPE, SIG_DFL);
  {
    PosixSystem system(1, nullptr);
    EXPECT_EQ(Disposition(SIGPIPE), SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    int saved = dup(STDOUT_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    system.WriteStdout("lost", 4);  // EPIPE, not death
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(ends[1]);
  }
  EXPECT_EQ(Disposition(SIGPIPE), SIG_DFL);
}

// Runs `body` with handle `fd` redirected to `path`.
template <typename Body>
void WithHandle(int fd, const std::string& path, int flags, Body body) {
  int saved = dup(fd);
  int file = open(path.c_str(), flags, 0600);
  ASSERT_GE(file, 0);
  dup2(file, fd);
  close(file);
  body();
  dup2(saved, fd);
  close(saved);
}

TEST(PosixSystemTest, StandardHandles) {
  testing::TempTree tree;
  PosixSystem system(1, nullptr);
  std::string big(300000, 'r');
  big[0] = '\r';
  big[1] = '\0';
  WithHandle(STDOUT_FILENO, tree.Host("out"), O_WRONLY | O_CREAT | O_TRUNC,
             [&] {
               EXPECT_FALSE(system.StdoutIsConsole());
               system.WriteStdout(big.data(), big.size());
             });
  EXPECT_EQ(tree.Contents("out"), big);

  tree.MakeFile("in", std::string("a\0\xff", 3));
  WithHandle(STDIN_FILENO, tree.Host("in"), O_RDONLY, [&] {
    EXPECT_FALSE(system.StdinIsConsole());
    EXPECT_EQ(system.ReadStdin(), 'a');
    EXPECT_EQ(system.ReadStdin(), 0);
    EXPECT_EQ(system.ReadStdin(), 0xff);
    EXPECT_EQ(system.ReadStdin(), -1);
    EXPECT_EQ(system.ReadStdin(), -1);
  });
  WithHandle(STDIN_FILENO, "/dev/null", O_RDONLY,
             [&] { EXPECT_FALSE(system.StdinIsConsole()); });
}

// In a session of its own whose controlling terminal is `screen`, a child
// reports how each standard output counts: bit 0 the screen's terminal,
// bit 1 some other terminal, bit 2 the screen's terminal with no screen.
int ConsoleAnswersInOwnSession(int screen, int other) {
  pid_t child = fork();
  if (child == 0) {
    if (setsid() < 0 || ioctl(screen, TIOCSCTTY, 0) != 0) _exit(100);
    int tty = open("/dev/tty", O_RDWR);
    if (tty < 0) _exit(101);
    PosixSystem system(1, nullptr);
    int answers = 0;
    system.SetConsoleTerminal(tty);
    dup2(screen, STDOUT_FILENO);
    if (system.StdoutIsConsole()) answers |= 1;
    dup2(other, STDOUT_FILENO);
    if (system.StdoutIsConsole()) answers |= 2;
    system.SetConsoleTerminal(-1);
    dup2(screen, STDOUT_FILENO);
    if (system.StdoutIsConsole()) answers |= 4;
    _exit(answers);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixSystemTest, OnlyTheScreensTerminalIsTheConsole) {
  testing::TestPty screen;
  testing::TestPty other;
  ASSERT_TRUE(screen.ok() && other.ok());
  // Only the screen's own terminal, and only while there is a screen.
  EXPECT_EQ(ConsoleAnswersInOwnSession(screen.near_fd(), other.near_fd()), 1);
}

TEST(PosixSystemTest, ShortPauseIsAQuarterSecond) {
  PosixSystem system(1, nullptr);
  auto start = std::chrono::steady_clock::now();
  system.ShortPause();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(240));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace trovane::posix
