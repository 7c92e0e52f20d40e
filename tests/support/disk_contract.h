// What every Disk must do, as one table of cases: the checklist a new
// backend is held to, and what makes the fake disk of the core's tests a
// true stand-in. The same cases run on the fake and on each backend's disk
// (natively, under Wine, in DOSBox), each through a bench that sets the
// scene with the host's own means rather than with the disk under test.
//
// Plain C++ without the test framework, so that the DOS build runs the
// cases too (tests/dos/disk_check.cc).
#ifndef TROVANE_TESTS_SUPPORT_DISK_CONTRACT_H_
#define TROVANE_TESTS_SUPPORT_DISK_CONTRACT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/text.h"
#include "platform/platform.h"

namespace trovane::contract {

// A disk under test and the scene around it: a fresh, empty directory of
// its own, and another holder of files where the machine can have one.
// A "why not" answer (non-empty) says the machine cannot show the case;
// the case is then reported as not shown, with that reason.
class DiskBench {
 public:
  virtual ~DiskBench() = default;
  virtual Disk& disk() = 0;
  // The prepared DOS path of `name` (DOS spelling, "SUB\FILE.DAT") in the
  // bench's directory.
  virtual Text PathOf(const Text& name) = 0;
  // Made and read through the host, not through the disk under test.
  virtual bool MakeFile(const Text& name, const Text& bytes) = 0;
  virtual bool MakeDirectory(const Text& name) = 0;
  // The file's bytes; nullopt when there is no such file.
  virtual std::optional<Text> Contents(const Text& name) = 0;
  // Another holder opens the file for reading and writing, denying others
  // the writing, and keeps it until LetGo.
  virtual Text HoldDenyWrite(const Text& name) = 0;
  virtual void LetGo() = 0;
  // How long the disk has waited for other holders, in microseconds on
  // the clock the bench gave it; nullopt when the bench cannot see it
  // (the fake does not wait; DOS's own wait is DOS's).
  virtual std::optional<int64_t> Waited() = 0;
  // A file that can be opened for writing on a volume with no room left.
  virtual Text FullDiskFile(Text* path) = 0;
  // A byte count larger than the free room of the bench's disk, and than
  // a file there may grow to.
  virtual int64_t MoreThanTheDiskHolds() = 0;
  // The block ReadBlock gives on this machine: its size and the boundary
  // its start keeps.
  virtual size_t BlockSize() = 0;
  virtual size_t BlockAlignment() = 0;
  // Another disk of the same kind, beside the one under test.
  virtual std::unique_ptr<Disk> AnotherDisk() = 0;
};

// What one case found.
struct Verdict {
  std::vector<Text> failures;  // each names what did not hold
  Text not_shown;              // why the machine cannot show the case
  bool held() const { return failures.empty() && not_shown.empty(); }
};

struct DiskCase {
  const char* name;
  void (*run)(DiskBench& bench, Verdict& verdict);
};

// The cases, in order.
const std::vector<DiskCase>& DiskContract();

// One line of a verdict: "held NAME", "not shown NAME: why" or
// "failed NAME: what; what".
Text VerdictLine(const DiskCase& which, const Verdict& verdict);

}  // namespace trovane::contract

#endif  // TROVANE_TESTS_SUPPORT_DISK_CONTRACT_H_
