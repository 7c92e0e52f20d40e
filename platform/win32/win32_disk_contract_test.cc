// The Win32 disk on real files (under Wine in the cross build) keeps the
// disk contract. Another holder is another CreateFileW that lets others
// read only, as another program's deny-write open is; the wait runs on a
// clock that only pretends to sleep.
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_disk.h"
#include "platform/win32/win_text.h"
#include "platform/win32/windows_api.h"
#include "tests/support/disk_contract_test.h"
#include "tests/support/fake_clock.h"

namespace trovane::win32 {
namespace {

std::wstring Wide(const Text& dos) {
  std::u16string u = Utf16FromCp437(dos);
  return std::wstring(u.begin(), u.end());
}

class Win32Bench : public contract::DiskBench {
 public:
  Win32Bench() {
    wchar_t temp[MAX_PATH];
    if (GetTempPathW(MAX_PATH, temp) == 0) return;
    std::wstring base(temp);
    Text root = Cp437FromUtf16(std::u16string(base.begin(), base.end()));
    // Wine reuses process numbers, so a directory left by an earlier run
    // may hold the first names tried.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      Text dir = root + "TRC" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(counter_++);
      if (CreateDirectoryW(Wide(dir).c_str(), nullptr)) {
        dir_ = dir;
        return;
      }
    }
  }
  ~Win32Bench() override {
    LetGo();
    // Deepest first: the names were made parents before children.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
      SetFileAttributesW(Wide(*made).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(Wide(*made).c_str());
      RemoveDirectoryW(Wide(*made).c_str());
    }
    if (!dir_.empty()) RemoveDirectoryW(Wide(dir_).c_str());
  }
  bool ready() const { return !dir_.empty(); }
  Disk& disk() override { return disk_; }
  Text PathOf(const Text& name) override {
    Text path = dir_ + "\\" + name;
    made_.push_back(path);
    return path;
  }
  bool MakeFile(const Text& name, const Text& bytes) override {
    HANDLE h =
        CreateFileW(Wide(PathOf(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool wrote = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()),
                           &done, nullptr);
    CloseHandle(h);
    return wrote && done == bytes.size();
  }
  bool MakeDirectory(const Text& name) override {
    return CreateDirectoryW(Wide(PathOf(name)).c_str(), nullptr);
  }
  std::optional<Text> Contents(const Text& name) override {
    HANDLE h = CreateFileW(Wide(PathOf(name)).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    Text bytes;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      bytes.append(buffer, got);
    }
    CloseHandle(h);
    return bytes;
  }
  Text HoldDenyWrite(const Text& name) override {
    holder_ =
        CreateFileW(Wide(PathOf(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (holder_ == INVALID_HANDLE_VALUE) {
      holder_ = nullptr;
      return "the holder could not open the file";
    }
    return "";
  }
  void LetGo() override {
    if (holder_ != nullptr) CloseHandle(holder_);
    holder_ = nullptr;
  }
  std::optional<int64_t> Waited() override { return clock_.Slept(); }
  Text FullDiskFile(Text* path) override {
    // Wine's drive Z: is the host's root, and its /dev/full answers every
    // write with ENOSPC, which Wine reports as a full disk.
    HANDLE full = CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (full == INVALID_HANDLE_VALUE) {
      return "no full volume here (not Wine, or no /dev/full)";
    }
    CloseHandle(full);
    *path = "Z:\\DEV\\FULL";
    return "";
  }
  // An exbibyte: more than any disk the tests run on.
  int64_t MoreThanTheDiskHolds() override { return int64_t(1) << 60; }
  size_t BlockSize() override { return kHostBlockSize; }
  size_t BlockAlignment() override {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
  }
  std::unique_ptr<Disk> AnotherDisk() override {
    return std::make_unique<Win32Disk>();
  }

 private:
  testing::FakeClock clock_;
  Win32Disk disk_{clock_};
  Text dir_;
  std::vector<Text> made_;
  HANDLE holder_ = nullptr;
  static inline int counter_ = 0;
};

class Win32DiskContract : public contract::DiskContractTest {};

TEST_P(Win32DiskContract, Holds) {
  Win32Bench bench;
  ASSERT_TRUE(bench.ready()) << "no fresh directory under the temporary one";
  ExpectDiskCase(bench);
}

TROVANE_DISK_CONTRACT(Win32DiskContract);

}  // namespace
}  // namespace trovane::win32
