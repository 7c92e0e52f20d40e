// The deny-write open of the POSIX disk against another process that holds
// the file, on the real clock: a holder that lets go within the wait, one
// that keeps the file, and one that deletes the file before it lets go.
// Each case is a test of its own, so that ctest runs their waits side by
// side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/posix/posix_disk.h"
#include "tests/support/temp_tree.h"

namespace trovane::posix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class Lock { kFlock, kOfd, kProcess };

const char* NameOf(Lock lock) {
  switch (lock) {
    case Lock::kFlock: return "Flock";
    case Lock::kOfd: return "OfdLock";
    case Lock::kProcess: return "ProcessLock";
  }
  return "?";
}

// A child process that locks the file, says so, holds it for `hold`, then
// (when `unlink_first`) removes the file, and lets it go by exiting.
class TimedHolder {
 public:
  TimedHolder(const std::string& path, Lock lock, milliseconds hold,
              bool unlink_first = false) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      int fd = open(path.c_str(), O_RDWR);
      bool held = fd >= 0;
      if (held && lock == Lock::kFlock) {
        held = flock(fd, LOCK_EX | LOCK_NB) == 0;
      } else if (held) {
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        held =
            fcntl(fd, lock == Lock::kOfd ? F_OFD_SETLK : F_SETLK, &range) == 0;
      }
      char answer = held ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(2);
      usleep(useconds_t(hold.count() * 1000));
      if (unlink_first) unlink(path.c_str());
      _exit(0);
    }
    close(ready[1]);
    char answer = 'n';
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  // A holder still holding is ended: the test has seen what it needed.
  ~TimedHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

struct Timed {
  DosError error;
  Handle handle = -1;
  milliseconds took{0};
};

Timed OpenForAppend(PosixDisk& disk, const std::string& dos) {
  Timed result;
  const auto start = Clock::now();
  result.error =
      disk.Open(dos, Access::kReadWrite, Sharing::kDenyWrite, &result.handle);
  result.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  return result;
}

class BusyFileWait : public ::testing::TestWithParam<Lock> {
 protected:
  BusyFileWait() { tree_.MakeFile("MCMAIL1.INH", "theirs"); }
  std::string Host() const { return tree_.Host("MCMAIL1.INH"); }
  std::string Dos() const { return tree_.Dos("MCMAIL1.INH"); }

  testing::TempTree tree_;
  PosixDisk disk_;
};

TEST_P(BusyFileWait, AHolderThatLetsGoAfterHalfASecondIsWaitedFor) {
  TimedHolder holder(Host(), GetParam(), milliseconds(500));
  ASSERT_TRUE(holder.held());
  Timed open = OpenForAppend(disk_, Dos());
  ASSERT_TRUE(open.error.ok()) << "code " << int(open.error.code)
                               << " extended " << int(open.error.extended);
  // Not before the holder let go, and soon after (a pause is at most
  // 50 ms; a loaded machine adds to that).
  EXPECT_GE(open.took, milliseconds(400));
  EXPECT_LT(open.took, milliseconds(1500));
  // The file is this open's now: the contents are there to append to.
  char buffer[8] = {};
  size_t got = 0;
  ASSERT_TRUE(disk_.Read(open.handle, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "theirs");
  disk_.Close(open.handle);
}

TEST_P(BusyFileWait, AHolderThatKeepsTheFileIsASharingViolationAfterTheWait) {
  TimedHolder holder(Host(), GetParam(), milliseconds(4000));
  ASSERT_TRUE(holder.held());
  Timed open = OpenForAppend(disk_, Dos());
  EXPECT_EQ(int(open.error.code), 0x05);
  EXPECT_EQ(int(open.error.extended), 0x20);
  EXPECT_GE(open.took, milliseconds(1000));
  EXPECT_LT(open.took, milliseconds(3000));
  // The run's wait is used up: the open that tests whether writing alone
  // is allowed answers at once, and so does the next try.
  const auto start = Clock::now();
  Handle handle = -1;
  DosError again =
      disk_.Open(Dos(), Access::kWrite, Sharing::kDenyWrite, &handle);
  EXPECT_EQ(int(again.extended), 0x20);
  EXPECT_LT(Clock::now() - start, milliseconds(500));
}

// The holder was a run that made the file and failed: it removed the file
// before letting it go. The waiting open must not take the file that no
// name leads to any more (what it wrote there would be lost); it finds the
// name free, and says so, so that the file is made anew.
TEST_P(BusyFileWait, AFileRemovedByItsHolderIsNotTakenOver) {
  TimedHolder holder(Host(), GetParam(), milliseconds(300),
                     /*unlink_first=*/true);
  ASSERT_TRUE(holder.held());
  Timed open = OpenForAppend(disk_, Dos());
  if (open.error.ok()) disk_.Close(open.handle);
  EXPECT_EQ(int(open.error.code), 0x02)
      << "extended " << int(open.error.extended);
  EXPECT_LT(open.took, milliseconds(1500));
  EXPECT_FALSE(tree_.Exists("MCMAIL1.INH"));
}

INSTANTIATE_TEST_SUITE_P(Locks, BusyFileWait,
                         ::testing::Values(Lock::kFlock, Lock::kOfd,
                                           Lock::kProcess),
                         [](const auto& info) {
                           return std::string(NameOf(info.param));
                         });

// Nothing but another holder is waited for.
TEST(BusyFileWaitOthers, OtherRefusalsAreAnsweredAtOnce) {
  testing::TempTree tree;
  tree.MakeDirectory("dir/MCMAIL1.INH");
  PosixDisk disk;
  struct Case {
    const char* name;
    std::string dos;
    int code;
  };
  for (const Case& c :
       {Case{"missing file", tree.Dos("MCMAIL1.INH"), 0x02},
        Case{"missing directory", tree.Dos("NONE\\X.INH"), 0x03},
        Case{"a directory", tree.Dos("DIR\\MCMAIL1.INH"), 0x05}}) {
    const auto start = Clock::now();
    Handle handle = -1;
    DosError error =
        disk.Open(c.dos, Access::kReadWrite, Sharing::kDenyWrite, &handle);
    EXPECT_EQ(int(error.code), c.code) << c.name;
    EXPECT_LT(Clock::now() - start, milliseconds(200)) << c.name;
  }
}

}  // namespace
}  // namespace trovane::posix
