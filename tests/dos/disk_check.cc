// DISKCHK: the disk contract (tests/support/disk_contract.h) on the DOS
// disk, in whatever DOS runs it. Each case gets a directory of its own,
// C:\DC<n>, made and read with plain INT 21h calls; one line per case
// goes to standard output ("held ...", "not shown ...: why",
// "failed ...: what"), then "end". The host test in DOSBox reads them.
#include <memory>
#include <string>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_disk.h"
#include "tests/dos/dos_tool.h"
#include "tests/support/disk_contract.h"

namespace {

using trovane::DosVersion;
using trovane::Text;
using trovane::dos::Dos;
using trovane::dos::Near;
using trovane::dos::Registers;

using trovane::dos::tool::Emit;

// An INT 21h call on a NUL-terminated name in DS:DX; AX on success, -1
// with carry.
int CallOnName(uint16_t ax, uint16_t cx, const Text& name) {
  Registers r;
  r.ax = ax;
  r.cx = cx;
  r.dx = Near(name.c_str());
  Dos(r);
  return r.carry ? -1 : r.ax;
}

bool CloseHandle(int handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = static_cast<uint16_t>(handle);
  Dos(r);
  return !r.carry;
}

class DosBench : public trovane::contract::DiskBench {
 public:
  DosBench(trovane::dos::CriticalErrorHandler& critical, DosVersion version,
           int number)
      : critical_(critical),
        version_(version),
        disk_(critical, version),
        dir_("C:\\DC" + std::to_string(number)) {
    CallOnName(0x3900, 0, dir_);  // MKDIR
  }
  ~DosBench() override { LetGo(); }

  trovane::Disk& disk() override { return disk_; }
  Text PathOf(const Text& name) override { return dir_ + "\\" + name; }
  bool MakeFile(const Text& name, const Text& bytes) override {
    int handle = CallOnName(0x3C00, 0, PathOf(name));  // CREAT
    if (handle < 0) return false;
    Registers r;
    r.ax = 0x4000;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = static_cast<uint16_t>(bytes.size());
    r.dx = Near(bytes.data());
    Dos(r);
    bool wrote = !r.carry && r.ax == bytes.size();
    return CloseHandle(handle) && wrote;
  }
  bool MakeDirectory(const Text& name) override {
    return CallOnName(0x3900, 0, PathOf(name)) >= 0;
  }
  std::optional<Text> Contents(const Text& name) override {
    int handle = CallOnName(0x3D40, 0, PathOf(name));  // read, deny none
    if (handle < 0) return std::nullopt;
    Text bytes;
    char buffer[128];
    for (;;) {
      Registers r;
      r.ax = 0x3F00;
      r.bx = static_cast<uint16_t>(handle);
      r.cx = sizeof buffer;
      r.dx = Near(buffer);
      Dos(r);
      if (r.carry || r.ax == 0) break;
      bytes.append(buffer, r.ax);
    }
    CloseHandle(handle);
    return bytes;
  }
  Text HoldDenyWrite(const Text& name) override {
    holder_ = CallOnName(0x3D22, 0, PathOf(name));  // read-write, deny write
    if (holder_ < 0) return "the holder could not open the file";
    // Whether this DOS keeps sharing modes at all: without SHARE a second
    // deny-write open is let through.
    int second = CallOnName(0x3D22, 0, PathOf(name));
    if (second >= 0) {
      CloseHandle(second);
      LetGo();
      return "this DOS keeps no sharing modes (no SHARE; DOSBox has none)";
    }
    return "";
  }
  void LetGo() override {
    if (holder_ >= 0) CloseHandle(holder_);
    holder_ = -1;
  }
  std::optional<int64_t> Waited() override { return std::nullopt; }
  Text FullDiskFile(Text*) override { return "no full drive here"; }
  // 3.75 GiB: more than function 36h can report free (65,535 clusters of
  // at most 32 KiB), and below 4 GiB, as DOS's file sizes are.
  int64_t MoreThanTheDiskHolds() override { return 0xF0000000; }
  size_t BlockSize() override { return trovane::dos::kDosBlockSize; }
  size_t BlockAlignment() override { return 1; }
  std::unique_ptr<trovane::Disk> AnotherDisk() override {
    return std::make_unique<trovane::dos::DosDisk>(critical_, version_);
  }

 private:
  trovane::dos::CriticalErrorHandler& critical_;
  DosVersion version_;
  trovane::dos::DosDisk disk_;
  Text dir_;
  int holder_ = -1;
};

}  // namespace

int main(int, char**) {
  Registers r;
  r.ax = 0x3000;
  Dos(r);
  DosVersion version{r.al(), r.ah()};
  trovane::dos::CriticalErrorHandler critical;
  critical.Install();
  const auto& cases = trovane::contract::DiskContract();
  for (size_t i = 0; i < cases.size(); ++i) {
    trovane::contract::Verdict verdict;
    {
      DosBench bench(critical, version, static_cast<int>(i));
      cases[i].run(bench, verdict);
    }
    Emit(trovane::contract::VerdictLine(cases[i], verdict) + "\r\n");
  }
  critical.Remove();
  Emit("end\r\n");
  return 0;
}
