/*
 * Runs mount(2) in the constructors and keeps the outcome in ok_, which the base destructor reads
 * to decide whether there is anything to detach. A mount that fails does not throw but leaves its
 * reason in error_, so a caller checks ok() before relying on the target. CanMount answers by the
 * same route, with a mount that lasts only for the call.
 */
#include "mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tmux_harness.h"

namespace trovane::e2e {

bool CanMount(std::string* why) {
  if (geteuid() != 0) {
    *why = "not root";
    return false;
  }
  // The real question: try a tiny tmpfs.
  ScratchDir probe;
  // Declared after probe, so it is detached before probe is destroyed.
  Tmpfs tmpfs(probe.path(), 4096);
  if (!tmpfs.ok()) {
    *why = tmpfs.error();
    return false;
  }
  return true;
}

Mount::~Mount() {
  // MNT_DETACH succeeds even while a file under the target is still open.
  if (ok_) umount2(target_.c_str(), MNT_DETACH);
}

void Mount::Failed(const char* what) {
  // Reads errno, so it must directly follow the call that failed.
  error_ = std::string(what) + " on " + target_ + ": " + std::strerror(errno);
}

Tmpfs::Tmpfs(const std::string& target, size_t size, size_t inodes)
    : Mount(target) {
  std::string options = "size=" + std::to_string(size);
  if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
  ok_ = mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (!ok_) Failed("mount tmpfs");
}

bool Tmpfs::FillBlocks() const {
  int fd =
      open((target() + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return false;
  const std::string block(512, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // The last bytes of a page the filler has begun.
  while (write(fd, "f", 1) > 0) {
  }
  close(fd);
  struct statvfs info;
  return statvfs(target().c_str(), &info) == 0 && info.f_bavail == 0;
}

bool Tmpfs::FillInodes() const {
  for (int i = 0;; ++i) {
    int fd = open((target() + "/inode" + std::to_string(i)).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL, 0644);
    // ENOSPC is the expected end; another error means the inodes were not shown to be used up.
    if (fd < 0) return errno == ENOSPC;
    close(fd);
  }
}

ReadOnlyBind::ReadOnlyBind(const std::string& source, const std::string& target)
    : Mount(target) {
  if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    Failed("bind mount");
    return;
  }
  ok_ = true;  // from here on the destructor detaches it
  // A bind mount takes the read-only flag only when remounted.
  if (mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
            nullptr) != 0) {
    // Before umount2, which could overwrite the errno of the remount.
    Failed("remount read-only");
    umount2(target.c_str(), MNT_DETACH);
    ok_ = false;
  }
}

}  // namespace trovane::e2e
