// The fake disk that the core's tests stand on keeps the contract every
// real disk keeps.
#include <memory>

#include "tests/support/disk_contract_test.h"
#include "tests/support/fake_platform.h"

namespace trovane::testing {
namespace {

// Lends a FakeDisk to the contract cases. The bench is built inside the test body, so a limit or
// hold that one case sets ends with that case.
class FakeBench : public contract::DiskBench {
 public:
  // Open and CreateNew refuse a path whose parent is not a known directory, so this one must exist
  // before the first file is opened.
  FakeBench() { disk_.AddDirectory(kDirectory); }
  Disk& disk() override { return disk_; }
  Text PathOf(const Text& name) override { return kDirectory + "\\" + name; }
  bool MakeFile(const Text& name, const Text& bytes) override {
    disk_.AddFile(PathOf(name), bytes);
    return true;
  }
  bool MakeDirectory(const Text& name) override {
    disk_.AddDirectory(PathOf(name));
    return true;
  }
  std::optional<Text> Contents(const Text& name) override {
    auto found = disk_.files.find(PathOf(name));
    if (found == disk_.files.end()) return std::nullopt;
    return found->second;
  }
  Text HoldDenyWrite(const Text& name) override {
    disk_.held_by_other.insert(PathOf(name));
    return "";
  }
  void LetGo() override { disk_.held_by_other.clear(); }
  std::optional<int64_t> Waited() override { return std::nullopt; }
  Text FullDiskFile(Text* path) override {
    *path = PathOf("FULL.DAT");
    disk_.AddFile(*path, "");
    // The limit holds for each Write call, not for the file in total: a write of 150 bytes takes
    // 100, and the next may take 100 more.
    disk_.write_room = 100;
    return "";
  }
  int64_t MoreThanTheDiskHolds() override {
    // A disk of 100 clusters, a few of them taken.
    disk_.disk_clusters = 100;
    // The whole disk, 51,200 bytes at the default 512 per cluster. CheckRoom refuses only a need
    // above the free clusters, so some file must already occupy one.
    return 100 * disk_.cluster_size;
  }
  size_t BlockSize() override { return kHostBlockSize; }
  size_t BlockAlignment() override { return 1; }
  std::unique_ptr<Disk> AnotherDisk() override {
    return std::make_unique<FakeDisk>();
  }

 private:
  inline static const Text kDirectory = "C:\\CT";
  FakeDisk disk_;
};

class FakeDiskContract : public contract::DiskContractTest {};

TEST_P(FakeDiskContract, Holds) {
  FakeBench bench;
  ExpectDiskCase(bench);
}

TROVANE_DISK_CONTRACT(FakeDiskContract);

}  // namespace
}  // namespace trovane::testing
