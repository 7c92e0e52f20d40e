// The Lastuser file on real files through the POSIX disk: the append rule,
// the deny-write emulation against other holders, and a real full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "console/console.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_file_test_world.h"
#include "lastuser/lastuser_path.h"
#include "lastuser/lastuser_record.h"
#include "platform/posix/posix_disk.h"
#include "runtime/close.h"
#include "runtime/diagnosis.h"
#include "runtime/open_file.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_platform.h"
#include "tests/support/temp_tree.h"

namespace trovane {
namespace {

using testing::FakePlatform;
using testing::TempTree;

// The real disk with the rest of the machine faked. Its wait for a busy
// file passes in a moment, unless the run is to wait in real time.
struct RealRun {
  explicit RealRun(bool real_time = false)
      : disk(real_time ? static_cast<RetryClock&>(real_clock) : fake_clock) {
    fake.system.year = 2026;
  }
  FakePlatform fake;
  SteadyRetryClock real_clock;
  testing::FakeClock fake_clock;
  posix::PosixDisk disk;
  Platform platform{fake.system, disk, fake.screen, fake.keyboard};
  Console console{platform};
  OpenFiles files;
  Runtime runtime{platform, console, files};

  int Open(const Text& path) {
    return NumberOf(Attempt([&] { OpenLastuserFile(runtime, path); }));
  }
  int WriteAndClose(const LogFields& fields) {
    return NumberOf(Attempt([&] {
      WriteLastuserRecord(runtime, fields);
      CloseAll(runtime, kSiteCloseAll);
    }));
  }
  // The number raised, wherever; 0 when the step returned.
  static int NumberOf(const Outcome& outcome) {
    EXPECT_FALSE(outcome.end_of_input());
    return outcome.failed() ? outcome.number : 0;
  }
};

Text Pattern(size_t n) {
  Text text;
  for (size_t i = 0; i < n; ++i) text += char('a' + i % 26);
  return text;
}

Text WithMark(size_t n, size_t at) {
  Text text = Pattern(n);
  text[at] = '\x1A';
  return text;
}

// The MCMAIL value naming the tree's root, as a user would set it.
Text McmailFor(const TempTree& tree) {
  Text value = "C:" + tree.root();
  for (char& c : value) {
    if (c == '/') c = '\\';
  }
  return value;
}

struct AppendCase {
  const char* name;
  std::optional<Text> contents;
  size_t append;
};

class RealAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(RealAppend, RecordLandsAtTheAppendPosition) {
  const AppendCase& c = GetParam();
  TempTree tree;
  if (c.contents) tree.MakeFile("MCMAIL1.INH", *c.contents);
  RealRun run;
  ASSERT_EQ(run.Open(BuildLastuserPath(McmailFor(tree), "01")), 0);
  EXPECT_EQ(run.files.lastuser.append_position, int64_t(c.append));
  ASSERT_EQ(run.WriteAndClose(testing::SampleFields()), 0);
  const Text old = c.contents.value_or("");
  EXPECT_EQ(
      tree.Contents("MCMAIL1.INH"),
      old.substr(0, c.append) + LastuserRecord(testing::SampleFields(), 2026));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealAppend,
    ::testing::Values(AppendCase{"Missing", std::nullopt, 0},
                      AppendCase{"Empty", Text(), 0},
                      AppendCase{"EndsInMark", WithMark(300, 299), 299},
                      AppendCase{"MarkBeforeTheLast128", WithMark(400, 100),
                                 400},
                      AppendCase{"MarkInASmallFile", WithMark(50, 10), 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealLastuserFile, TwoRunsBackToBack) {
  TempTree tree;
  const Text path = BuildLastuserPath(McmailFor(tree), "01");
  for (int run_number = 0; run_number < 2; ++run_number) {
    RealRun run;
    ASSERT_EQ(run.Open(path), 0);
    ASSERT_EQ(run.WriteAndClose(testing::SampleFields()), 0);
  }
  const Text record = LastuserRecord(testing::SampleFields(), 2026);
  EXPECT_EQ(tree.Contents("MCMAIL1.INH"), record + record);
}

// An existing file whose name differs in case is the one written; no
// second file appears beside it.
TEST(RealLastuserFile, ExistingNameInAnotherCaseIsUsed) {
  TempTree tree;
  tree.MakeFile("Mcmail1.Inh", "old");
  RealRun run;
  ASSERT_EQ(run.Open(BuildLastuserPath(McmailFor(tree), "1")), 0);
  ASSERT_EQ(run.WriteAndClose(testing::SampleFields()), 0);
  EXPECT_EQ(tree.Contents("Mcmail1.Inh"),
            "old" + LastuserRecord(testing::SampleFields(), 2026));
  EXPECT_FALSE(tree.Exists("MCMAIL1.INH"));
}

TEST(RealLastuserFile, RefusalsOfTheRealDisk) {
  TempTree tree;
  tree.MakeDirectory("MCMAIL2.INH");
  RealRun run;
  const Text mcmail = McmailFor(tree);
  EXPECT_EQ(run.Open(BuildLastuserPath(mcmail, "2")), kPathFileAccess);
  EXPECT_EQ(run.Open(BuildLastuserPath(mcmail + "\\NONE", "1")), kPathNotFound);
  EXPECT_EQ(run.Open(BuildLastuserPath(mcmail + "\\\\", "1")), kPathNotFound);
  EXPECT_FALSE(run.files.AnyOpen());
}

// Permissions do not bind root: as root the opening is tried by a child
// that has given its rights up to the unprivileged user "nobody".
TEST(RealLastuserFile, ReadOnlyFileIsPathFileAccess) {
  constexpr uid_t kNobody = 65534;
  TempTree tree;
  tree.MakeFile("MCMAIL1.INH", "x");
  ASSERT_EQ(chmod(tree.Host("MCMAIL1.INH").c_str(), 0444), 0);
  const Text path = BuildLastuserPath(McmailFor(tree), "1");
  int number = -1;
  if (geteuid() != 0) {
    RealRun run;
    number = run.Open(path);
  } else {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(254);
      RealRun run;
      _exit(run.Open(path));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 254) << "cannot become nobody";
    number = WEXITSTATUS(status);
  }
  EXPECT_EQ(number, kPathFileAccess);
  EXPECT_EQ(tree.Contents("MCMAIL1.INH"), "x");
}

// ---- other holders of the file ----

// A child process that holds the file with `lock` until it is told to go.
class Holder {
 public:
  enum Lock { kFlock, kOfdLock };

  Holder(const std::string& host_path, Lock lock) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      int fd = open(host_path.c_str(), O_RDWR);
      bool held = fd >= 0;
      if (held && lock == kFlock) held = flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (held && lock == kOfdLock) {
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        held = fcntl(fd, F_OFD_SETLK, &range) == 0;
      }
      char answer = held ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(2);
      char ignored;
      while (read(go[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    char answer = 'n';
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~Holder() {
    if (go_ >= 0) close(go_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool held_ = false;
};

class HeldByAnotherProcess : public ::testing::TestWithParam<Holder::Lock> {};

// The holder keeps the file: the run waits about 2 seconds for it (the
// open for reading and writing, and the test whether writing alone is
// allowed, together), then the refusal stands as before.
TEST_P(HeldByAnotherProcess, IsPermissionDeniedAfterTheWait) {
  TempTree tree;
  tree.MakeFile("MCMAIL1.INH", "theirs");
  Holder holder(tree.Host("MCMAIL1.INH"), GetParam());
  ASSERT_TRUE(holder.held());
  RealRun run(/*real_time=*/true);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run.Open(BuildLastuserPath(McmailFor(tree), "1")),
            kPermissionDenied);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(run.files.AnyOpen());
  EXPECT_EQ(tree.Contents("MCMAIL1.INH"), "theirs");
}

INSTANTIATE_TEST_SUITE_P(Locks, HeldByAnotherProcess,
                         ::testing::Values(Holder::kFlock, Holder::kOfdLock),
                         [](const auto& info) {
                           return std::string(info.param == Holder::kFlock
                                                  ? "Flock"
                                                  : "OfdLock");
                         });

// The locks belong to the open file, not to the process: a second opening
// in the same process is refused like any other writer's.
TEST(RealLastuserFile, SecondOpeningInTheSameProcessIsRefused) {
  TempTree tree;
  const Text path = BuildLastuserPath(McmailFor(tree), "1");
  RealRun first;
  ASSERT_EQ(first.Open(path), 0);
  RealRun second;
  EXPECT_EQ(second.Open(path), kPermissionDenied);
  EXPECT_FALSE(second.files.AnyOpen());
  ASSERT_EQ(first.WriteAndClose(testing::SampleFields()), 0);
  // Once the first has closed it, the file is free again.
  RealRun third;
  EXPECT_EQ(third.Open(path), 0);
}

// Two runs on a missing file: the first makes it and then fails before its
// record is in, so it removes the file again, while the second waits for
// it. The second must not write into the removed file (its record would be
// lost with it): it makes the file anew, or gets the one that stayed, and
// its record is in the file either way.
TEST(RealLastuserFile, ARunWaitingOnAFileItsMakerRemovesStillAppends) {
  TempTree tree;
  const Text path = BuildLastuserPath(McmailFor(tree), "1");
  RealRun maker;
  ASSERT_EQ(maker.Open(path), 0);
  ASSERT_TRUE(maker.files.buffers.made.here);

  RealRun waiter(/*real_time=*/true);
  int waiter_open = -1;
  int waiter_close = -1;
  std::thread second([&] {
    waiter_open = waiter.Open(path);
    if (waiter_open == 0)
      waiter_close = waiter.WriteAndClose(testing::SampleFields());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The maker fails (say its summary could not be shown): the fatal stop's
  // close step removes the empty file it made.
  maker.fake.system.stdin_console = false;
  EXPECT_EQ(FatalStop(maker.runtime, kDeviceFault, kSiteCloseAll),
            kDeviceFault);
  second.join();

  EXPECT_EQ(waiter_open, 0);
  EXPECT_EQ(waiter_close, 0);
  EXPECT_EQ(tree.Contents("MCMAIL1.INH"),
            LastuserRecord(testing::SampleFields(), 2026));
}

// ---- a full disk ----

// A small tmpfs mounted over a scratch directory for the test's length.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& directory) : directory_(directory) {
    mounted_ = mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Writes a filler file until the disk takes no more.
  bool Fill() const {
    int fd = open((directory_ + "/filler").c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const Text block(512, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    struct statvfs info;
    return statvfs(directory_.c_str(), &info) == 0 && info.f_bavail == 0;
  }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string error_;
};

struct FullCase {
  const char* name;
  // Bytes of room left in the file's last page for the record.
  size_t room;
  // The file ends in an end-of-file byte that the record would replace.
  bool mark;
};

class RealFullDisk : public ::testing::TestWithParam<FullCase> {};

TEST_P(RealFullDisk, LeavesTheFileAsItWasAndIsDiskFull) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  }
  const FullCase& c = GetParam();
  TempTree tree;
  tree.MakeDirectory("small");
  SmallDisk disk(tree.Host("small"));
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  }
  // The file fills its last page but for `room` bytes, so the record's
  // write gets that far and no further once the disk is full.
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t append = page - c.room;
  const Text old = c.mark ? Pattern(append) + '\x1A' : Pattern(append);
  tree.MakeFile("small/MCMAIL1.INH", old);
  ASSERT_TRUE(disk.Fill());

  RealRun run;
  ASSERT_EQ(run.Open(BuildLastuserPath(McmailFor(tree) + "\\SMALL", "1")), 0);
  ASSERT_EQ(run.files.lastuser.append_position, int64_t(append));
  EXPECT_EQ(run.WriteAndClose(testing::SampleFields()), kDiskFull);
  EXPECT_FALSE(run.files.AnyOpen());
  EXPECT_EQ(tree.Contents("small/MCMAIL1.INH"), old);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, RealFullDisk,
    ::testing::Values(FullCase{"NoRoom", 0, false},
                      FullCase{"OneByte", 1, false},
                      FullCase{"HalfARecord", 100, false},
                      FullCase{"OneByteShort", 201, false},
                      FullCase{"MarkOverwrittenOneByte", 1, true},
                      FullCase{"MarkOverwrittenHalf", 100, true},
                      FullCase{"MarkOverwrittenOneShort", 201, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane
