#include "platform/posix/posix_disk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/pc/disk_room.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/fatal_signals.h"
#include "platform/posix/host_path.h"
#include "platform/posix/interrupted.h"

namespace trovane::posix {
namespace {

// Drive numbers as INT 21h AH=19h counts them: 0 = A:, 2 = C:.
constexpr int kDriveC = 2;

#if defined(__linux__)
// Linux NFS emulates flock() with whole-file POSIX locks, which would
// collide with the program's own open-file-description lock (statfs
// f_type, see linux/magic.h).
constexpr long kNfsSuperMagic = 0x6969;

bool OnNfs(int fd) {
  struct statfs volume;
  return fstatfs(fd, &volume) == 0 && volume.f_type == kNfsSuperMagic;
}
#else
bool OnNfs(int) {
  return false;
}
#endif

DosError FromErrno(HostOperation operation) {
  return DosErrorFromErrno(errno, operation);
}

int OpenFlags(Access access) {
  switch (access) {
    case Access::kRead: return O_RDONLY;
    case Access::kWrite: return O_WRONLY;
    case Access::kReadWrite: return O_RDWR;
  }
  return O_RDONLY;
}

bool Denies(Sharing sharing) {
  return sharing == Sharing::kDenyWrite || sharing == Sharing::kDenyAll;
}

// Lock failures that only say the file system cannot lock: the open goes
// on without the lock, as DOS does without SHARE loaded.
bool LockingUnsupported(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP ||
         error == ENOSYS;
}

// Takes the deny-write locks on a fresh descriptor: an open-file-description
// lock over the whole file and, where it does not collide with that, a
// flock(). Exclusive locks for a descriptor opened for writing; shared ones
// for a read-only one (which still keep writers that lock out). Never
// waits. Answers 0, or the errno of the refusal, with nothing of the locks
// left held. Async-signal-safe: the fatal-signal handler locks through it.
int LockAgainstWriters(int fd, bool exclusive) {
  struct flock range = {};
  range.l_type = exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of the file, however it grows
#ifdef F_OFD_SETLK
  const int command = F_OFD_SETLK;
#else
  const int command = F_SETLK;
#endif
  if (fcntl(fd, command, &range) != 0 && !LockingUnsupported(errno)) {
    return errno;
  }
  if (!OnNfs(fd)) {
    int result = RetryInterrupted(
        [&] { return flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); });
    if (result != 0 && !LockingUnsupported(errno)) {
      const int refused = errno;
      // The descriptor may stay open for the next try; until then it must
      // not keep others out with the half it got.
      range.l_type = F_UNLCK;
      fcntl(fd, command, &range);
      return refused;
    }
  }
  return 0;
}

DosError TakeSharingLocks(int fd, Access access) {
  const int refused = LockAgainstWriters(fd, access != Access::kRead);
  if (refused == 0) return {};
  return DosErrorFromErrno(refused, HostOperation::kLock);
}

DosError AccessDenied() {
  DosError error;
  error.code = kDosAccessDenied;
  return error;
}

DosError SharingViolation() {
  DosError error = AccessDenied();
  error.extended = kDosSharingViolation;
  return error;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The directory a host path's last name is in; "/" for one in the root.
std::string DirectoryOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/")
                                                  : host_path.substr(0, slash);
}

FileId IdOfStat(const struct stat& info) {
  FileId id;
  id.volume = uint64_t(info.st_dev);
  id.index = uint64_t(info.st_ino);
  id.known = true;
  return id;
}

// The file the run made, for a signal that ends the run between the
// creation and the record: kept where the handler reaches it, and looked
// at there with async-signal-safe calls only.
struct MadeOnDisk {
  volatile sig_atomic_t active = 0;
  int directory = -1;  // the file's directory (O_PATH)
  char name[256] = {};
  dev_t device = 0;
  ino_t inode = 0;
  // The run's own deny-write descriptor of it, with its locks; -1: none.
  volatile sig_atomic_t held = -1;
};

MadeOnDisk g_made;

void ForgetMade() {
  g_made.active = 0;
  g_made.held = -1;
  if (g_made.directory >= 0) close(g_made.directory);
  g_made.directory = -1;
}

void NoteMade(const std::string& host_path, int fd) {
  ForgetMade();
  const std::string directory = DirectoryOf(host_path);
  const std::string name = host_path.substr(host_path.rfind('/') + 1);
  struct stat info;
  if (name.size() >= sizeof g_made.name || fstat(fd, &info) != 0) return;
  g_made.directory = RetryInterrupted([&] {
    return open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  });
  if (g_made.directory < 0) return;
  std::copy(name.begin(), name.end(), g_made.name);
  g_made.name[name.size()] = '\0';
  g_made.device = info.st_dev;
  g_made.inode = info.st_ino;
  g_made.active = 1;
}

bool IsMade(const struct stat& info) {
  return info.st_dev == g_made.device && info.st_ino == g_made.inode;
}

// The give-back step: the file the run made goes when it is still empty
// and still that file, held exclusively: through the run's own locked
// descriptor, or else one opened and locked here. Never waits.
void RemoveMadeOnSignal() {
  if (!g_made.active) return;
  struct stat held;
  int fd = g_made.held;
  bool own = false;
  if (fd < 0 || fstat(fd, &held) != 0 || !IsMade(held)) {
    fd = openat(g_made.directory, g_made.name,
                O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    own = true;
  }
  // The locks, on the run's own descriptor too: it may not have them all
  // yet, and another holder may be about to write its record.
  if (LockAgainstWriters(fd, /*exclusive=*/true) != 0 ||
      fstat(fd, &held) != 0 || !IsMade(held)) {
    if (own) close(fd);
    return;
  }
  struct stat named;
  if (held.st_size == 0 &&
      fstatat(g_made.directory, g_made.name, &named, AT_SYMLINK_NOFOLLOW) ==
          0 &&
      IsMade(named)) {
    unlinkat(g_made.directory, g_made.name, 0);
    g_made.active = 0;
  }
  if (own) close(fd);
}

}  // namespace

std::optional<Text> DosFormOfWorkingDirectory() {
  // A small buffer on the stack first: a path of any usual length fits
  // it, and it costs neither an allocation nor a fresh page of stack.
  char first[512];
  Text directory;
  if (getcwd(first, sizeof first) != nullptr) {
    directory = first;
  } else {
    if (errno != ERANGE) return std::nullopt;
    std::vector<char> buffer(2 * sizeof first);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return std::nullopt;
      buffer.resize(buffer.size() * 2);
    }
    directory = buffer.data();
  }
  // getcwd can answer "(unreachable)/..." for a directory outside the
  // process's root.
  if (directory.empty() || directory[0] != '/') return std::nullopt;
  directory.erase(0, 1);
  std::replace(directory.begin(), directory.end(), '/', '\\');
  return directory;
}

int PosixDisk::CurrentDrive() {
  return kDriveC;
}

std::optional<Text> PosixDisk::CurrentDirectory(int drive) {
  if (drive != kDriveC) return std::nullopt;
  return DosFormOfWorkingDirectory();
}

DosError PosixDisk::Open(const DiskPath& path, Access access, Sharing sharing,
                         Handle* handle) {
  int fd = -1;
  // The file is opened once and its locks are tried again on the same
  // descriptor, until they are had or the wait is over. An open that
  // another program's lease refuses (OpenDescriptor's sharing violation)
  // is waited for the same way, whatever the sharing mode, the log's
  // included: its holder has been told to give the file up.
  retry_.Begin();
  for (;;) {
    DosError error;
    if (fd < 0) {
      error = OpenDescriptor(path, access, &fd);
      struct stat opened;
      if (error.ok() && Denies(sharing) && g_made.active &&
          fstat(fd, &opened) == 0 && IsMade(opened)) {
        // The file the run made: a signal from now on looks at it through
        // this descriptor, whose locks would keep any other one out.
        g_made.held = fd;
      }
    }
    if (error.ok() && !Denies(sharing)) {
      *handle = fd;
      return {};
    }
    if (error.ok()) error = TakeSharingLocks(fd, access);
    if (error.ok()) {
      struct stat info;
      if (fstat(fd, &info) != 0 || info.st_nlink > 0) {
        // A file read ends at the size it has now that no writer is in:
        // the size at the open, before a wait for the locks, may stop in
        // the middle of a record written meanwhile.
        if (access == Access::kRead && info.st_nlink > 0) {
          NoteReadLimit(fd, info.st_size);
        }
        *handle = fd;
        return {};
      }
      // The holder this open waited for deleted the file before letting
      // it go (a run that made it and then failed). These locks are on a
      // file no name leads to, and a record written there would be lost:
      // the name is looked up again, and may now be missing.
      if (g_made.held == fd) g_made.held = -1;
      close(fd);
      fd = -1;
      error = SharingViolation();
    }
    if (!retry_.Again(error)) {
      if (g_made.held == fd) g_made.held = -1;
      if (fd >= 0) close(fd);
      return error;
    }
  }
}

DosError PosixDisk::OpenDescriptor(const DiskPath& path, Access access,
                                   int* fd) {
  HostPath host = ResolveExisting(path.dos, path.spelled);
  if (!host.error.ok()) return host.error;
  // O_NONBLOCK keeps a FIFO from hanging the open, and an open that breaks
  // another program's lease from waiting in the kernel for the holder to
  // give it up (EWOULDBLOCK, a sharing violation that Open waits for); it
  // is cleared at once.
  int opened = RetryInterrupted([&] {
    return open(host.path.c_str(),
                OpenFlags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  });
  if (opened < 0) {
    // A socket cannot be opened at all (ENXIO): it is no file either.
    struct stat named;
    if (access == Access::kRead && errno == ENXIO &&
        stat(host.path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode)) {
      return AccessDenied();
    }
    return FromErrno(HostOperation::kOpen);
  }
  struct stat info;
  if (fstat(opened, &info) != 0 || S_ISDIR(info.st_mode)) {
    // DOS opens no directory as a file.
    close(opened);
    DosError denied = AccessDenied();
    denied.host = EISDIR;
    return denied;
  }
  if (access == Access::kRead && !S_ISREG(info.st_mode)) {
    // A FIFO, a character or block device, read as a file: one that may
    // never end (/dev/zero, a FIFO whose writer stays) or never answer.
    // Refused as DOS refuses what it cannot open as a file. (A device
    // written to, such as /dev/full for a full disk, is left alone.)
    close(opened);
    return AccessDenied();
  }
  // Of the flags F_SETFL can change, the open set O_NONBLOCK alone.
  fcntl(opened, F_SETFL, 0);
  if (access == Access::kRead) NoteReadLimit(opened, info.st_size);
  NoteOpened(path, host.path);
  *fd = opened;
  return {};
}

void PosixDisk::NoteOpened(const DiskPath& path, const std::string& host) {
  Opened& slot = opened_[next_opened_];
  next_opened_ = (next_opened_ + 1) % kOpenedKept;
  slot = {path.dos, path.spelled, host};
}

void PosixDisk::NoteReadLimit(int fd, int64_t end) {
  for (ReadLimit& limit : limits_) {
    if (limit.fd < 0 || limit.fd == fd) {
      limit = ReadLimit{fd, end, 0};
      return;
    }
  }
}

PosixDisk::ReadLimit* PosixDisk::LimitOf(int fd) {
  for (ReadLimit& limit : limits_) {
    if (limit.fd == fd) return &limit;
  }
  return nullptr;
}

DosError PosixDisk::CreateNew(const DiskPath& path, Handle* handle) {
  HostPath host = ResolveNew(path.dos, path.spelled);
  if (!host.error.ok()) return host.error;
  // No signal may end the run between the creation and the note of what
  // it made: the handler would not know of the file.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  // From the first file made on, a signal that ends the run removes it
  // while it is still empty: the handlers go in before it is there.
  if (!took_signals_) {
    TakeFatalSignals();
    took_signals_ = true;
  }
  // Normal attributes: 0666 less the umask, as any new file.
  int fd = RetryInterrupted([&] {
    return open(host.path.c_str(),
                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  });
  const int open_errno = errno;
  if (fd >= 0) {
    AddGiveBackStep(RemoveMadeOnSignal);
    NoteMade(host.path, fd);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = open_errno;
  if (fd < 0) return FromErrno(HostOperation::kCreate);
  *handle = fd;
  return {};
}

Text PosixDisk::HostReason(const DosError& error) {
  // Another program's lock, or a held program file: the errno of a refused
  // lock (EAGAIN) would only say "try again".
  if (error.extended == kDosSharingViolation ||
      error.extended == kDosLockViolation) {
    return "held by another program";
  }
  // The DOS messages say these already: "File not found", "Path not
  // found", "Permission denied".
  if (error.host == 0 || error.host == ENOENT || error.host == EACCES) {
    return Text();
  }
  return strerror(static_cast<int>(error.host));
}

DosError PosixDisk::CheckNewFile(const DiskPath& path) {
  HostPath host = ResolveNew(path.dos, path.spelled);
  if (!host.error.ok()) return host.error;
  // The directory the new file would go in.
  const std::string directory = DirectoryOf(host.path);
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    return FromErrno(HostOperation::kCreate);
  }
  // The new file's inode, on a file system that counts them (f_files 0:
  // one that does not).
  struct statvfs disk;
  if (RetryInterrupted([&] { return statvfs(directory.c_str(), &disk); }) ==
          0 &&
      disk.f_files > 0 && disk.f_favail == 0) {
    return DosErrorFromErrno(ENOSPC, HostOperation::kCreate);
  }
  return {};
}

DosError PosixDisk::CheckRoom(const DiskPath& path, int64_t file_size,
                              int64_t bytes, bool new_file) {
  if (bytes <= 0) return {};
  HostPath host = new_file ? ResolveNew(path.dos, path.spelled)
                           : ResolveExisting(path.dos, path.spelled);
  // A path that is not there the open or the creation answers for.
  if (!host.error.ok()) return {};
  struct statvfs disk;
  const std::string where = new_file ? DirectoryOf(host.path) : host.path;
  if (RetryInterrupted([&] { return statvfs(where.c_str(), &disk); }) == 0) {
    const uint64_t block = disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize;
    // The blocks kept for root are root's to write into.
    const uint64_t free = geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    if (ClustersBeyond<uint64_t>(file_size, bytes, block) > free) {
      return NoRoom(ENOSPC);
    }
  }
  // A write past the limit on a file's size falls short with EFBIG.
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      uint64_t(file_size + bytes) > uint64_t(limit.rlim_cur)) {
    return NoRoom(EFBIG);
  }
  return {};
}

DosError PosixDisk::CheckWriteAccess(const DiskPath& path) {
  HostPath host = ResolveExisting(path.dos, path.spelled);
  if (!host.error.ok()) return host.error;
  // The effective ids, as the open itself is judged; a read-only file
  // system answers EROFS, a missing file (a link that leads nowhere)
  // ENOENT, as the open would.
  int result = RetryInterrupted(
      [&] { return faccessat(AT_FDCWD, host.path.c_str(), W_OK, AT_EACCESS); });
  if (result != 0) return FromErrno(HostOperation::kOpen);
  struct stat info;
  if (stat(host.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    // DOS opens no directory as a file.
    DosError denied = AccessDenied();
    denied.host = EISDIR;
    return denied;
  }
  return {};
}

namespace {

// The run's block: mapped once for the process and never unmapped, since
// the end of the process gives it back anyway, and an unmapping (with the
// flush of the processor's page tables it takes) costs a short run about
// as much as its reads. One disk holds it at a time; another one (the
// tests make several) maps its own, and gives that back.
char* g_process_block = nullptr;
bool g_process_block_held = false;

char* MapBlock() {
  // Whole pages of their own: page-aligned, and given back whole.
  void* pages = mmap(nullptr, kHostBlockSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
}

}  // namespace

PosixDisk::~PosixDisk() {
  ForgetMade();
  if (took_signals_) GiveBackFatalSignals();
  if (block_ != nullptr && block_ == g_process_block) {
    g_process_block_held = false;
  } else if (block_ != nullptr) {
    munmap(block_, kHostBlockSize);
  }
}

BlockBuffer PosixDisk::ReadBlock() {
  if (block_ != nullptr) return {block_, kHostBlockSize};
  if (!g_process_block_held) {
    if (g_process_block == nullptr) g_process_block = MapBlock();
    if (g_process_block == nullptr) return {};
    g_process_block_held = true;
    block_ = g_process_block;
  } else {
    block_ = MapBlock();
    if (block_ == nullptr) return {};
  }
  return {block_, kHostBlockSize};
}

DosError PosixDisk::Read(Handle handle, char* buffer, size_t n, size_t* got) {
  // A file opened for reading ends where it ended at the open: a log that
  // another program keeps writing to is read to that point, not forever.
  ReadLimit* limit = LimitOf(handle);
  if (limit != nullptr) {
    n = size_t(std::clamp<int64_t>(limit->end - limit->at, 0, int64_t(n)));
    if (n == 0) {
      *got = 0;
      return {};
    }
  }
  ssize_t count = RetryInterrupted([&] { return read(handle, buffer, n); });
  if (count < 0) return FromErrno(HostOperation::kRead);
  if (limit != nullptr) limit->at += count;
  *got = size_t(count);
  return {};
}

DosError PosixDisk::Write(Handle handle, const char* buffer, size_t n,
                          size_t* written) {
  size_t done = 0;
  while (done < n) {
    ssize_t count = RetryInterrupted(
        [&] { return write(handle, buffer + done, n - done); });
    if (count < 0) {
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      *written = done;
      return FromErrno(HostOperation::kWrite);
    }
    if (count == 0) break;
    done += size_t(count);
  }
  *written = done;
  return {};
}

DosError PosixDisk::Seek(Handle handle, int64_t offset, SeekFrom from,
                         int64_t* position) {
  int whence = from == SeekFrom::kStart     ? SEEK_SET
               : from == SeekFrom::kCurrent ? SEEK_CUR
                                            : SEEK_END;
  off_t result = lseek(handle, off_t(offset), whence);
  if (result < 0) return FromErrno(HostOperation::kSeek);
  if (ReadLimit* limit = LimitOf(handle)) limit->at = int64_t(result);
  *position = int64_t(result);
  return {};
}

DosError PosixDisk::Truncate(Handle handle) {
  off_t position = lseek(handle, 0, SEEK_CUR);
  if (position < 0) return FromErrno(HostOperation::kSeek);
  int result = RetryInterrupted([&] { return ftruncate(handle, position); });
  if (result != 0) return FromErrno(HostOperation::kTruncate);
  return {};
}

DosError PosixDisk::Commit(Handle handle) {
  int result = RetryInterrupted([&] { return fsync(handle); });
  // Devices and pipes have nothing to write through (EINVAL, EROFS).
  if (result != 0 && errno != EINVAL && errno != EROFS) {
    return FromErrno(HostOperation::kCommit);
  }
  return {};
}

DosError PosixDisk::Close(Handle handle) {
  if (ReadLimit* limit = LimitOf(handle)) *limit = ReadLimit{};
  if (g_made.held == handle) g_made.held = -1;
  // The descriptor is gone after close() whatever it answers, EINTR
  // included, so it is never retried.
  if (close(handle) != 0 && errno != EINTR) {
    return FromErrno(HostOperation::kClose);
  }
  return {};
}

void PosixDisk::FlushBuffers() {
  // DOS flushes its buffers before a write-protect decision so that what
  // it still holds for other files is not lost. A hosted machine holds
  // nothing of ours: the run's own files are committed already (the
  // Lastuser file before its close, and the log is only read). sync()
  // would flush every file system of the machine and can hang on a dead
  // network mount, so nothing is done.
}

FileId PosixDisk::IdOf(Handle handle) {
  struct stat info;
  if (fstat(handle, &info) != 0) return {};
  return IdOfStat(info);
}

DosError PosixDisk::DeleteMadeFile(const DiskPath& path, const FileId& made) {
  return Unlink(path, made);
}

DosError PosixDisk::Unlink(const DiskPath& path, const FileId& made) {
  HostPath host = ResolveExisting(path.dos, path.spelled);
  if (!host.error.ok()) return host.error;
  // Opened for writing, as DOS deletes no read-only file; O_NONBLOCK as in
  // Open.
  int fd = RetryInterrupted([&] {
    return open(host.path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  });
  if (fd < 0) return FromErrno(HostOperation::kDelete);
  struct stat held;
  if (fstat(fd, &held) != 0 || S_ISDIR(held.st_mode)) {
    close(fd);
    return AccessDenied();
  }
  DosError error = TakeSharingLocks(fd, Access::kReadWrite);
  if (error.ok()) {
    // Held now, no program that locks can write to it: what it holds is
    // what it will hold. A file the run made is its own only while it is
    // empty and still that file; bytes in it are another program's record.
    if (fstat(fd, &held) != 0) {
      error = FromErrno(HostOperation::kDelete);
    } else if (held.st_size != 0 || !S_ISREG(held.st_mode) ||
               (made.known && !(IdOfStat(held) == made))) {
      error = SharingViolation();
    }
  }
  if (error.ok()) {
    // The name must still lead to the file that is locked: one put in its
    // place meanwhile is another program's.
    struct stat named;
    if (lstat(host.path.c_str(), &named) != 0) {
      error = FromErrno(HostOperation::kDelete);
    } else if (!SameFile(named, held)) {
      error = SharingViolation();
    } else if (unlink(host.path.c_str()) != 0) {
      error = FromErrno(HostOperation::kDelete);
    } else if (g_made.active && IsMade(held)) {
      ForgetMade();
    }
  }
  // The locks go with the descriptor, after the name is gone.
  close(fd);
  return error;
}

Text PosixDisk::HostPathOf(const DiskPath& path) {
  // A file this run opened is named as its open found it: the walk to it
  // again would only ask the same directories the same questions.
  for (const Opened& opened : opened_) {
    if (!opened.host.empty() && opened.dos == path.dos &&
        opened.spelled == path.spelled) {
      return opened.host;
    }
  }
  return HostPathForMessage(path.dos, path.spelled);
}

}  // namespace trovane::posix
