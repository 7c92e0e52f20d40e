// Stand-ins for read(2) and open(2), preloaded into the program by the
// end-to-end tests (LD_PRELOAD): reads of the files whose host path ends
// in TROVANE_SHIM_SUFFIX take at most TROVANE_SHIM_READ_MAX bytes each,
// and TROVANE_SHIM_READ_DELAY_US microseconds longer; each open of them
// TROVANE_SHIM_OPEN_DELAY_US longer, as an open that goes over the network
// does. So a test has a file system that answers in short counts, or
// slowly, as network and FUSE file systems may, without one at hand.
// Every other read and open is left alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

size_t Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? 0 : size_t(std::strtoull(value, nullptr, 10));
}

bool EndsInSuffix(const char* path, size_t length) {
  const char* suffix = std::getenv("TROVANE_SHIM_SUFFIX");
  if (suffix == nullptr || *suffix == '\0') return false;
  const size_t n = std::strlen(suffix);
  return length >= n && std::memcmp(path + length - n, suffix, n) == 0;
}

bool Matches(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  return length > 0 && EndsInSuffix(target, size_t(length));
}

void Pause(const char* setting) {
  if (const size_t delay = Setting(setting)) {
    struct timespec pause = {time_t(delay / 1000000),
                             long(delay % 1000000) * 1000};
    nanosleep(&pause, nullptr);
  }
}

using OpenCall = int (*)(const char*, int, ...);

int OpenThrough(const char* name, const char* path, int flags, mode_t mode) {
  const OpenCall real = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, name));
  if (EndsInSuffix(path, std::strlen(path)))
    Pause("TROVANE_SHIM_OPEN_DELAY_US");
  return real(path, flags, mode);
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode_t(va_arg(arguments, int))
                                              : 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t n) {
  static const ReadCall real =
      reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "read"));
  if (Matches(fd)) {
    const size_t most = Setting("TROVANE_SHIM_READ_MAX");
    if (most > 0 && n > most) n = most;
    Pause("TROVANE_SHIM_READ_DELAY_US");
  }
  return real(fd, buffer, n);
}

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenThrough("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenThrough("open64", path, flags, mode);
}

// The checked read a fortified build may call instead.
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t n, size_t) {
  return read(fd, buffer, n);
}

// The checked opens a fortified build calls for an open without a mode.
extern "C" int __open_2(const char* path, int flags) {
  return OpenThrough("open", path, flags, 0);
}

extern "C" int __open64_2(const char* path, int flags) {
  return OpenThrough("open64", path, flags, 0);
}
