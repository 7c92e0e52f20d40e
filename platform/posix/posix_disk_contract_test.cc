// The POSIX disk on real files keeps the disk contract. Another holder is
// another open file description with a flock() write lock, as a program
// that locks the file would take; the wait runs on a clock that only
// pretends to sleep.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/posix/posix_disk.h"
#include "tests/support/disk_contract_test.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_tree.h"

namespace trovane::posix {
namespace {

std::string Relative(const Text& dos_name) {
  std::string host = dos_name;
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

class PosixBench : public contract::DiskBench {
 public:
  ~PosixBench() override { LetGo(); }
  Disk& disk() override { return disk_; }
  Text PathOf(const Text& name) override { return tree_.Dos(name); }
  bool MakeFile(const Text& name, const Text& bytes) override {
    tree_.MakeFile(Relative(name), bytes);
    return tree_.Exists(Relative(name));
  }
  bool MakeDirectory(const Text& name) override {
    tree_.MakeDirectory(Relative(name));
    return tree_.Exists(Relative(name));
  }
  std::optional<Text> Contents(const Text& name) override {
    if (!tree_.Exists(Relative(name))) return std::nullopt;
    return tree_.Contents(Relative(name));
  }
  Text HoldDenyWrite(const Text& name) override {
    holder_ = open(tree_.Host(Relative(name)).c_str(), O_RDWR | O_CLOEXEC);
    if (holder_ < 0) return "the holder could not open the file";
    if (flock(holder_, LOCK_EX | LOCK_NB) != 0) {
      LetGo();
      return "the holder could not lock the file";
    }
    return "";
  }
  void LetGo() override {
    if (holder_ >= 0) close(holder_);
    holder_ = -1;
  }
  std::optional<int64_t> Waited() override { return clock_.Slept(); }
  Text FullDiskFile(Text* path) override {
    // The device that answers every write with ENOSPC.
    if (access("/dev/full", W_OK) != 0) return "no /dev/full here";
    *path = "C:\\DEV\\FULL";
    return "";
  }
  // An exbibyte: more than any disk the tests run on.
  int64_t MoreThanTheDiskHolds() override { return int64_t(1) << 60; }
  size_t BlockSize() override { return kHostBlockSize; }
  size_t BlockAlignment() override { return size_t(sysconf(_SC_PAGESIZE)); }
  std::unique_ptr<Disk> AnotherDisk() override {
    return std::make_unique<PosixDisk>();
  }

 private:
  testing::TempTree tree_;
  testing::FakeClock clock_;
  PosixDisk disk_{clock_};
  int holder_ = -1;
};

class PosixDiskContract : public contract::DiskContractTest {};

TEST_P(PosixDiskContract, Holds) {
  PosixBench bench;
  ExpectDiskCase(bench);
}

TROVANE_DISK_CONTRACT(PosixDiskContract);

}  // namespace
}  // namespace trovane::posix
