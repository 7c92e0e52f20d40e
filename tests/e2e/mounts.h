// Real file systems for fault tests: a small tmpfs that can be filled to
// the last byte or the last inode, and a read-only bind mount. Mounting
// needs root; each mount is detached again when it goes out of scope, so a
// failing test leaves nothing mounted behind.
#ifndef TROVANE_TESTS_E2E_MOUNTS_H_
#define TROVANE_TESTS_E2E_MOUNTS_H_

#include <cstddef>
#include <string>

namespace trovane::e2e {

// Skips the test unless mounting is possible here.
#define TROVANE_SKIP_WITHOUT_MOUNTS()                                    \
  do {                                                                   \
    std::string why;                                                     \
    if (!::trovane::e2e::CanMount(&why)) {                               \
      GTEST_SKIP() << "fault test needs to mount file systems: " << why; \
    }                                                                    \
  } while (0)

// Whether this process may mount (root with CAP_SYS_ADMIN); why not.
bool CanMount(std::string* why);

class Mount {
 public:
  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& target() const { return target_; }

 protected:
  explicit Mount(std::string target) : target_(std::move(target)) {}
  void Failed(const char* what);
  bool ok_ = false;

 private:
  std::string target_;
  std::string error_;
};

// A tmpfs of `size` bytes (and `inodes` inodes, 0 for the default) over
// the directory `target`.
class Tmpfs : public Mount {
 public:
  Tmpfs(const std::string& target, size_t size, size_t inodes = 0);

  // Writes a filler file until no data block is left.
  bool FillBlocks() const;
  // Makes empty files until no inode is left.
  bool FillInodes() const;
};

// The directory `source` seen read-only at `target`, as a write-protected
// disk: every change fails with EROFS.
class ReadOnlyBind : public Mount {
 public:
  ReadOnlyBind(const std::string& source, const std::string& target);
};

}  // namespace trovane::e2e

#endif  // TROVANE_TESTS_E2E_MOUNTS_H_
