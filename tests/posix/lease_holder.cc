// Another program holding a file, for the end-to-end tests: a lease as
// Samba's kernel oplocks take one, or a lock kept while the file is
// deleted under it.
//
//   lease_holder lease read|write RELEASE_MS FILE
//     Takes a lease on FILE and says "ready". When another open breaks it
//     (the kernel's SIGIO), waits RELEASE_MS, gives the lease up, says
//     "released" and ends.
//   lease_holder lock FILE
//     Takes an open-file-description write lock and a flock on FILE and
//     says "ready". Deletes FILE when standard input brings a line, and
//     says "deleted"; keeps the locks until standard input ends.
//
// Its lines go to standard output, one each. A lease the system does not
// grant (not the file's owner and no CAP_LEASE, a file system without
// leases) is "unsupported: <reason>" and exit status 77. It never outlives
// kLongestLife, whatever happens to the test that started it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kLongestLife = 20'000;  // ms

void Say(const std::string& line) {
  const std::string text = line + "\n";
  // Unbuffered: the test waits for each line as it comes.
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) std::_Exit(1);
}

void SleepMs(long ms) {
  if (ms <= 0) return;
  timespec left = {ms / 1000, (ms % 1000) * 1'000'000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: lease_holder lease read|write RELEASE_MS FILE\n"
               "       lease_holder lock FILE\n");
  return 2;
}

[[noreturn]] void Unsupported(const char* what) {
  Say(std::string("unsupported: ") + what + ": " + std::strerror(errno));
  std::_Exit(77);
}

int HoldLease(bool write_lease, long release_ms, const char* path) {
  // The break arrives as SIGIO, taken here by sigtimedwait and never by
  // its default action (which would end the holder with the lease held).
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  sigprocmask(SIG_BLOCK, &io, nullptr);
  // A read lease needs a read-only descriptor; a write lease no other open
  // descriptor of the file anywhere.
  const int fd = open(path, (write_lease ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  if (fcntl(fd, F_SETSIG, 0) != 0) Unsupported("F_SETSIG");
  if (fcntl(fd, F_SETLEASE, write_lease ? F_WRLCK : F_RDLCK) != 0) {
    Unsupported("F_SETLEASE");
  }
  Say("ready");
  const timespec limit = {kLongestLife / 1000, 0};
  siginfo_t info;
  if (sigtimedwait(&io, &info, &limit) < 0) {
    Say("never broken");
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return 3;
  }
  Say("broken");
  SleepMs(release_ms);
  if (fcntl(fd, F_SETLEASE, F_UNLCK) != 0) {
    std::perror("F_SETLEASE F_UNLCK");
    return 1;
  }
  Say("released");
  close(fd);
  return 0;
}

int HoldLockAndDelete(const char* path) {
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &range) != 0 || flock(fd, LOCK_EX | LOCK_NB)) {
    std::perror("lock");
    return 1;
  }
  Say("ready");
  // Told when, so that the file goes only once the run under test has it
  // open and is waiting for the locks.
  char command[16];
  while (read(STDIN_FILENO, command, sizeof command) > 0) {
    if (unlink(path) != 0) {
      std::perror("unlink");
      return 1;
    }
    Say("deleted");
  }
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the test does, the holder is gone by then.
  alarm(kLongestLife / 1000 + 5);
  if (argc == 5 && std::strcmp(argv[1], "lease") == 0) {
    const bool write_lease = std::strcmp(argv[2], "write") == 0;
    if (!write_lease && std::strcmp(argv[2], "read") != 0) return Usage();
    return HoldLease(write_lease, std::atol(argv[3]), argv[4]);
  }
  if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
    return HoldLockAndDelete(argv[2]);
  }
  return Usage();
}
