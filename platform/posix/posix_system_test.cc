#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/posix/fatal_signals.h"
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

// A variable is looked up in the block itself, by the rule the copy of it
// is looked up by.
TEST(PosixSystemTest, AVariableIsTheValueTheBlockHolds) {
  setenv("TROVANE_INTAKE_TEST", "C:\\BG=FAX ", 1);
  PosixSystem system(1, nullptr);
  for (const char* name : {"TROVANE_INTAKE_TEST", "TROVANE_INTAKE", "PATH",
                           "trovane_intake_test", "NO_SUCH_VARIABLE_HERE"}) {
    EXPECT_EQ(system.Variable(name),
              EnvironmentValue(system.Environment(), name))
        << name;
  }
  EXPECT_EQ(system.Variable("TROVANE_INTAKE_TEST"), "C:\\BG=FAX ");
  EXPECT_EQ(system.Variable("TROVANE_INTAKE"), "");
  unsetenv("TROVANE_INTAKE_TEST");
}

int YearOf(const Text&, const CalendarDate& date) {
  return date.year;
}

int DayNumberOf(const Text&, const CalendarDate& date) {
  return date.year * 10000 + date.month * 100 + date.day;
}

TEST(PosixSystemTest, VersionAndDate) {
  PosixSystem system(1, nullptr);
  EXPECT_EQ(system.Version().Packed(), 0x0500);
  const std::time_t before = std::time(nullptr);
  const CalendarDate today = system.Today();
  // A rule is asked about the same day.
  const int number = system.ByToday(DayNumberOf, "");
  const std::time_t after = std::time(nullptr);
  std::tm local[2];
  localtime_r(&before, &local[0]);
  localtime_r(&after, &local[1]);
  // Either, when midnight came between.
  const std::tm& now = today.day == local[0].tm_mday ? local[0] : local[1];
  EXPECT_EQ(today.year, now.tm_year + 1900);
  EXPECT_EQ(today.month, now.tm_mon + 1);
  EXPECT_EQ(today.day, now.tm_mday);
  EXPECT_EQ(number, DayNumberOf("", today));
}

// The date of the zone, not of UTC: at instants near midnight in UTC, in
// zones far east and west of it, one with daylight saving, across New
// Year and the end of February in a leap year and a common one.
TEST(PosixSystemTest, LocalDateIsTheZonesDate) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  const struct {
    const char* zone;
    std::time_t at;
    int year, month, day;
  } cases[] = {
      // 2026-12-31 12:00 UTC.
      {"UTC0", 1798718400, 2026, 12, 31},
      {"<+14>-14", 1798718400, 2027, 1, 1},
      {"<-12>12", 1798718400, 2026, 12, 31},
      // 2027-01-01 00:30 UTC.
      {"UTC0", 1798763400, 2027, 1, 1},
      {"<-12>12", 1798763400, 2026, 12, 31},
      {"<+14>-14", 1798763400, 2027, 1, 1},
      // 2028-02-28 23:00 UTC, and a year before.
      {"UTC0", 1835391600, 2028, 2, 28},
      {"<+01>-1", 1835391600, 2028, 2, 29},
      {"<+01>-1", 1803855600, 2027, 3, 1},
      // 2026-07-01 03:30 UTC: 23:30 the day before in New York's summer.
      {"EST5EDT,M3.2.0,M11.1.0", 1782876600, 2026, 6, 30},
      {"UTC0", 1782876600, 2026, 7, 1},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    const CalendarDate date = LocalDateAt(c.at);
    EXPECT_EQ(date.year, c.year) << c.zone << " at " << c.at;
    EXPECT_EQ(date.month, c.month) << c.zone << " at " << c.at;
    EXPECT_EQ(date.day, c.day) << c.zone << " at " << c.at;
  }
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The year of the local date by ByDateAt, mostly without the zone's file,
// against the C library's local date, around New Year and away from it,
// in the zones furthest from UTC that the C library takes, one with
// daylight saving, and UTC; and the day itself, which needs the zone.
TEST(PosixSystemTest, LocalYearMatchesTheLocalDateInEveryZone) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  // New Year in UTC: 2023 and 2024 follow common years, 2025 a leap
  // year, and 2101 the common year 2100.
  const std::time_t new_years[] = {1672531200, 1704067200, 1735689600,
                                   4133980800};
  const long hours[] = {-24 * 40, -72, -49, -48, -47, -25, -24, -23, -1,     0,
                        1,        23,  24,  25,  47,  48,  49,  72,  24 * 40};
  for (const char* zone :
       {"UTC0", "<+24>-24", "<-24>24", "<+14>-14", "<-12>12",
        "EST5EDT,M3.2.0,M11.1.0", "<+23>-23<+24>,M1.1.0,M12.5.0"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (std::time_t new_year : new_years) {
      for (long hour : hours) {
        for (long second : {-1L, 0L, 1L}) {
          const std::time_t at = new_year + hour * 3600 + second;
          std::tm local;
          ASSERT_NE(localtime_r(&at, &local), nullptr);
          EXPECT_EQ(ByDateAt(at, YearOf, ""), local.tm_year + 1900)
              << zone << ", " << hour << " h " << second << " s from "
              << new_year;
          EXPECT_EQ(ByDateAt(at, DayNumberOf, ""),
                    (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                        local.tm_mday)
              << zone << ", " << hour << " h " << second << " s from "
              << new_year;
        }
      }
    }
  }
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The dates ByDateAt asked the rule for, in order.
std::vector<CalendarDate> asked;
int Noting(const Text& text, const CalendarDate& date) {
  asked.push_back(date);
  return text == "year" ? date.year : DayNumberOf(text, date);
}

// Two days either side of the date in UTC first; the day itself only
// where their answers differ.
TEST(PosixSystemTest, TheDayItselfOnlyWhereTheSpansEndsDiffer) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  setenv("TZ", "<+14>-14", 1);
  tzset();
  // 2028-02-28 23:00 UTC: 2028-02-29 09:00 in the zone.
  const std::time_t at = 1835391600;
  asked.clear();
  EXPECT_EQ(ByDateAt(at, Noting, "year"), 2028);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].year * 10000 + asked[0].month * 100 + asked[0].day,
            20280226);
  EXPECT_EQ(asked[1].year * 10000 + asked[1].month * 100 + asked[1].day,
            20280301);
  asked.clear();
  EXPECT_EQ(ByDateAt(at, Noting, "day"), 20280229);
  EXPECT_EQ(asked.size(), 3u);
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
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
    // EPIPE, not death, and the caller hears of it.
    const DosError lost = system.WriteStdout("lost", 4);
    dup2(saved, STDOUT_FILENO);
    EXPECT_FALSE(lost.ok());
    EXPECT_EQ(lost.host, uint32_t(EPIPE));
    close(saved);
    close(ends[1]);
  }
  EXPECT_EQ(Disposition(SIGPIPE), SIG_DFL);
}

// The pipe the give-back step of the child below writes its mark into.
int g_mark_pipe = -1;
void MarkGiveBack() {
  if (write(g_mark_pipe, "g", 1) < 0) _exit(3);
}

// A run that is its output: once it says so, a reader that has gone ends
// it by SIGPIPE, as any filter, and what the run took is given back first.
TEST(PosixSystemTest, AfterEndRunOnClosedOutputABrokenPipeEndsTheRun) {
  int marks[2];
  ASSERT_EQ(pipe(marks), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    close(marks[0]);
    g_mark_pipe = marks[1];
    PosixSystem system(1, nullptr);
    AddGiveBackStep(MarkGiveBack);
    TakeFatalSignals();
    int ends[2];
    if (pipe(ends) != 0) _exit(4);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    // Still ignored: the write fails and the run goes on.
    if (system.WriteStdout("lost", 4).ok()) _exit(5);
    system.EndRunOnClosedOutput();
    system.WriteStdout("ends", 4);
    _exit(6);
  }
  close(marks[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  char mark = 0;
  const ssize_t got = read(marks[0], &mark, 1);
  close(marks[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(mark, 'g');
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

// A full device is a full disk: the short count's code, the host's number.
TEST(PosixSystemTest, AFullDeviceIsAFullDisk) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  PosixSystem system(1, nullptr);
  DosError full;
  WithHandle(STDOUT_FILENO, "/dev/full", O_WRONLY,
             [&] { full = system.WriteStdout("full", 4); });
  EXPECT_EQ(full.code, kDosInsufficientDiskSpace);
  EXPECT_EQ(full.extended, kDosInsufficientDiskSpace);
  EXPECT_EQ(full.host, uint32_t(ENOSPC));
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

  // Standard error to a file: not the screen, and its bytes unchanged.
  const std::string line = "trovane: C:\\FAXIN.LOG (from BGFAX): x\r\n";
  WithHandle(STDERR_FILENO, tree.Host("err"), O_WRONLY | O_CREAT | O_TRUNC,
             [&] {
               EXPECT_FALSE(system.StderrIsScreen());
               system.WriteStderr(line.data(), line.size());
             });
  EXPECT_EQ(tree.Contents("err"), line);
  EXPECT_STREQ(system.HostLineEnd(), "\n");
}

// In a session of its own whose controlling terminal is `screen`, a child
// reports how each standard output counts: bit 0 the screen's terminal,
// bit 1 some other terminal, bit 2 the screen's terminal with no screen;
// bits 3, 4 and 5 the same for standard error.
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
    // Standard error by the same rule.
    dup2(screen, STDERR_FILENO);
    if (system.StderrIsScreen()) answers |= 8;
    dup2(other, STDERR_FILENO);
    if (system.StderrIsScreen()) answers |= 16;
    system.SetConsoleTerminal(-1);
    dup2(screen, STDOUT_FILENO);
    if (system.StdoutIsConsole()) answers |= 4;
    dup2(screen, STDERR_FILENO);
    if (system.StderrIsScreen()) answers |= 32;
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
  EXPECT_EQ(ConsoleAnswersInOwnSession(screen.near_fd(), other.near_fd()),
            1 | 8);
}

// In a child: closes the standard handles of `closed` (a bit per handle),
// fills them, and reports in the exit code what came out: the bits filled
// (0-2), a fault found (bit 6), or 0x7F when the child could not test.
int FillInChild(int closed) {
  struct stat null_device {};
  if (stat("/dev/null", &null_device) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    // The open ones become a directory, which is never the null device
    // (the test's own handles might be).
    const int dir = open("/", O_RDONLY | O_DIRECTORY);
    if (dir < 0) _exit(0x7F);
    for (int fd = 0; fd <= 2; ++fd) {
      if (closed & (1 << fd)) {
        close(fd);
      } else if (dup2(dir, fd) != fd) {
        _exit(0x7F);
      }
    }
    if (dir > 2) close(dir);
    int result = FillClosedStandardHandles();
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat st {};
      if (fstat(fd, &st) != 0) result |= 0x40;  // still closed
      const bool is_null =
          S_ISCHR(st.st_mode) && st.st_rdev == null_device.st_rdev;
      // Exactly the closed ones are the null device now; the open ones
      // are what they were.
      if (((closed >> fd) & 1) != (is_null ? 1 : 0)) result |= 0x40;
    }
    // The next file opened gets a number above the standard handles.
    int next = open("/", O_RDONLY | O_DIRECTORY);
    if (next < 3) result |= 0x40;
    _exit(result);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixSystemTest, ClosedStandardHandlesGetTheNullDevice) {
  // Every combination of the three handles closed and open (in the child,
  // the open ones are the test's own, never the null device itself).
  for (int closed = 0; closed <= 7; ++closed) {
    SCOPED_TRACE(closed);
    EXPECT_EQ(FillInChild(closed), closed);
  }
}

// With the null device on it, a closed handle counts as redirected: input
// at its end at once, output gone without a trace.
TEST(PosixSystemTest, AClosedHandleIsRedirected) {
  pid_t child = fork();
  if (child == 0) {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    FillClosedStandardHandles();
    PosixSystem system(1, nullptr);
    int result = 0;
    if (system.StdinIsConsole()) result |= 1;
    if (system.StdoutIsConsole()) result |= 2;
    if (system.ReadStdin() != -1) result |= 4;
    system.WriteStdout("x", 1);
    _exit(result);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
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
