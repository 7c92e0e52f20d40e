// Opening the Lastuser file while another run of the program finishes with
// it. The first opening is refused because the other run still holds the
// file; by the time the write-only test opens it, that run has let it go.
// The file was busy, not unreadable: "Permission denied", as a scheduler
// starting two transfers at once must be told, never the access error that
// says the file cannot be read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_file_test_world.h"

namespace trovane {
namespace {

using testing::DosCode;
using testing::FakeDisk;
using testing::kCreate;
using testing::kOpenReadWrite;
using testing::kOpenWriteOnly;
using testing::kPrepared;
using testing::World;

struct BusyCase {
  const char* name;
  std::function<void(FakeDisk&)> setup;
  int number;
  std::vector<std::string> log;
};

void PrintTo(const BusyCase& c, std::ostream* os) {
  *os << c.name;
}

class BusyFileTest : public ::testing::TestWithParam<BusyCase> {};

TEST_P(BusyFileTest, IsNamedByTheFirstRefusal) {
  const BusyCase& c = GetParam();
  World world;
  c.setup(world.fake.disk);
  EXPECT_EQ(world.Open(), c.number);
  EXPECT_EQ(world.fake.disk.log, c.log);
  // The write-only test's handle is given back; nothing stays open.
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
  EXPECT_FALSE(world.files.AnyOpen());
}

const DosError kSharing = DosCode(kDosAccessDenied, kDosSharingViolation);
const DosError kLock = DosCode(kDosAccessDenied, kDosLockViolation);

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyFileTest,
    ::testing::Values(
        BusyCase{"SharingViolationThenLetGo",
                 [](FakeDisk& d) {
                   d.AddFile(kPrepared, "x");
                   d.next[FakeDisk::kOpen] = {kSharing};
                 },
                 kPermissionDenied,
                 {kOpenReadWrite, kOpenWriteOnly, "close"}},
        BusyCase{"LockViolationThenLetGo",
                 [](FakeDisk& d) {
                   d.AddFile(kPrepared, "x");
                   d.next[FakeDisk::kOpen] = {kLock};
                 },
                 kPermissionDenied,
                 {kOpenReadWrite, kOpenWriteOnly, "close"}},
        // The other run made the file and held it when this one opened it
        // after its own creation found it there.
        BusyCase{
            "MadeAndHeldByTheOtherRun",
            [](FakeDisk& d) {
              d.next[FakeDisk::kOpen] = {DosCode(kDosFileNotFound), kSharing};
              d.next[FakeDisk::kCreate] = {DosCode(kDosFileExists)};
              d.AddFile(kPrepared, "");
            },
            kPermissionDenied,
            {kOpenReadWrite, kCreate, kOpenReadWrite, kOpenWriteOnly, "close"}},
        // Without another holder named, a file that opens for writing alone
        // is one that cannot be read.
        BusyCase{"NoHolderNamedStaysAnAccessError",
                 [](FakeDisk& d) {
                   d.AddFile(kPrepared, "x");
                   d.next[FakeDisk::kOpen] = {DosCode(kDosAccessDenied)};
                 },
                 kPathFileAccess,
                 {kOpenReadWrite, kOpenWriteOnly, "close"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane
