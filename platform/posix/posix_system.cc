#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <span>

#include "platform/pc/ascii_stand_ins.h"
#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/fatal_signals.h"
#include "platform/posix/interrupted.h"
#include "platform/posix/terminal_style.h"

extern char** environ;

namespace trovane::posix {
namespace {

// The PSP's command tail holds 127 bytes, the closing CR among them.
constexpr size_t kTailBytes = 126;
constexpr char kCr = 0x0D;

void Ignore(int signal_number, struct sigaction* saved) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal_number, &ignore, saved);
}

}  // namespace

Text CommandTailFromArguments(int argc, const char* const* argv) {
  Text tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > kTailBytes) tail.resize(kTailBytes);
  tail += kCr;
  return tail;
}

int FillClosedStandardHandles() {
  int filled = 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one, as the lower ones are open by
    // now; dup2 makes sure of it all the same.
    int null = open("/dev/null", O_RDWR);
    // A system without the null device: a directory opened for reading
    // refuses reads and writes alike, which is just as empty.
    if (null < 0) null = open("/", O_RDONLY | O_DIRECTORY);
    if (null < 0) continue;
    if (null != fd) {
      dup2(null, fd);
      close(null);
    }
    filled |= 1 << fd;
  }
  return filled;
}

PosixSystem::PosixSystem(int argc, const char* const* argv)
    : tail_(CommandTailFromArguments(argc, argv)),
      utf8_(StyleOfThisProcess().utf8) {
  // Output to a pipe whose reader has gone must not kill the run before
  // its files are closed and the terminal is put back; the write fails
  // with EPIPE instead and the output is lost, as on a DOS device that
  // takes nothing.
  Ignore(SIGPIPE, &saved_pipe_);
  // A file-size limit (ulimit -f) is a full disk like any other: the write
  // fails with EFBIG and the file is put back, instead of the run being
  // killed between two writes of its record.
  Ignore(SIGXFSZ, &saved_file_size_);
}

PosixSystem::~PosixSystem() {
  SetBreakChecking(true);
  sigaction(SIGPIPE, &saved_pipe_, nullptr);
  sigaction(SIGXFSZ, &saved_file_size_, nullptr);
}

void PosixSystem::HoldSignals() {
  if (signals_held_++ > 0) return;
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &mask_before_hold_);
}

void PosixSystem::LetSignalsIn() {
  if (signals_held_ == 0 || --signals_held_ > 0) return;
  sigprocmask(SIG_SETMASK, &mask_before_hold_, nullptr);
}

std::vector<Text> PosixSystem::Environment() {
  size_t count = 0;
  while (environ != nullptr && environ[count] != nullptr) ++count;
  // Counted first: the list is made once, not grown and moved entry by
  // entry.
  std::vector<Text> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) entries.emplace_back(environ[i]);
  return entries;
}

Text PosixSystem::Variable(std::string_view name) {
  size_t count = 0;
  while (environ != nullptr && environ[count] != nullptr) ++count;
  return EnvironmentValue(std::span<char* const>(environ, count), name);
}

CalendarDate LocalDateAt(std::time_t now) {
  // The month and the day need the zone's offset, so its file is read
  // (once a run).
  std::tm local = {};
  if (localtime_r(&now, &local) == nullptr) return CalendarDate{1980, 1, 1};
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

namespace {

CalendarDate DateOf(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  return CalendarDate{int(date.year()), int(unsigned(date.month())),
                      int(unsigned(date.day()))};
}

}  // namespace

int ByDateAt(std::time_t now, DateRule rule, const Text& text) {
  using namespace std::chrono;
  const sys_days day = floor<days>(system_clock::from_time_t(now));
  const int answer = rule(text, DateOf(day - days(2)));
  if (rule(text, DateOf(day + days(2))) == answer) return answer;
  return rule(text, LocalDateAt(now));
}

CalendarDate PosixSystem::Today() {
  return LocalDateAt(std::time(nullptr));
}

int PosixSystem::ByToday(DateRule rule, const Text& text) {
  return ByDateAt(std::time(nullptr), rule, text);
}

void PosixSystem::SetBreakChecking(bool on) {
  if (on == break_checking_) return;
  if (on) {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  } else {
    Ignore(SIGINT, &saved_interrupt_);
    Ignore(SIGQUIT, &saved_quit_);
  }
  break_checking_ = on;
}

bool PosixSystem::IsConsole(int fd) const {
  if (isatty(fd) != 1) return false;
  if (console_fd_ == kAnyTerminal) return true;
  if (console_fd_ < 0) return false;
  // The screen is the controlling terminal, opened as /dev/tty, whose own
  // device number says nothing of the terminal behind it; but only the
  // controlling terminal names the session it belongs to.
  return tcgetsid(fd) != -1;
}

bool PosixSystem::StdinIsConsole() {
  return IsConsole(STDIN_FILENO);
}

bool PosixSystem::StdoutIsConsole() {
  return IsConsole(STDOUT_FILENO);
}

bool PosixSystem::StderrIsScreen() {
  return IsConsole(STDERR_FILENO);
}

Text PosixSystem::HostText(const Text& cp437) {
  Text text;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    // Line ends and tabs are the text's own, not glyphs.
    if (byte == '\n' || byte == '\r' || byte == '\t') {
      text += c;
    } else if (utf8_) {
      AppendUtf8(Cp437ToUnicode(byte), text);
    } else {
      text += AsciiStandIn(byte);
    }
  }
  return text;
}

DosError PosixSystem::WriteStdout(const char* bytes, size_t n) {
  return WriteAll(STDOUT_FILENO, bytes, n);
}

void PosixSystem::EndRunOnClosedOutput() {
  sigaction(SIGPIPE, &saved_pipe_, nullptr);
  // Ending the run, it gives back first what the run took (the terminal),
  // as every other signal that ends it does.
  AlsoFatal(SIGPIPE);
}

void PosixSystem::WriteStderr(const char* bytes, size_t n) {
  WriteAll(STDERR_FILENO, bytes, n);
}

DosError PosixSystem::WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t count = RetryInterrupted([&] { return write(fd, bytes, n); });
    // A handle that takes nothing more: the rest is lost, as DOS loses
    // output to a full device. A full disk and a file-size limit are a
    // short count there.
    if (count < 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) {
      return DosErrorFromErrno(errno, HostOperation::kWrite);
    }
    if (count <= 0) {
      DosError full;
      full.code = kDosInsufficientDiskSpace;
      full.extended = kDosInsufficientDiskSpace;
      full.host = uint32_t(count < 0 ? errno : ENOSPC);
      return full;
    }
    bytes += count;
    n -= size_t(count);
  }
  return {};
}

int PosixSystem::ReadStdin() {
  unsigned char byte;
  ssize_t count =
      RetryInterrupted([&] { return read(STDIN_FILENO, &byte, 1); });
  return count == 1 ? byte : -1;
}

void PosixSystem::ShortPause() {
  struct timespec left = {0, 250'000'000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace trovane::posix
