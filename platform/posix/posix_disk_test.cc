#include "platform/posix/posix_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/posix/errno_map.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_tree.h"

namespace trovane::posix {
namespace {

class PosixDiskTest : public ::testing::Test {
 protected:
  // Opens and expects success.
  Handle OpenOk(const std::string& relative, Access access,
                Sharing sharing = Sharing::kCompatibility) {
    Handle handle = -1;
    DosError error = disk_.Open(tree_.Dos(relative), access, sharing, &handle);
    EXPECT_TRUE(error.ok()) << relative << ": code " << int(error.code);
    return handle;
  }
  DosError OpenError(const std::string& dos, Access access,
                     Sharing sharing = Sharing::kCompatibility) {
    Handle handle = -1;
    DosError error = disk_.Open(dos, access, sharing, &handle);
    if (error.ok()) disk_.Close(handle);
    return error;
  }

  testing::TempTree tree_;
  // The wait for a busy file passes in a moment; the tests of the wait in
  // real time have a disk of their own.
  testing::FakeClock clock_;
  PosixDisk disk_{clock_};
};

TEST_F(PosixDiskTest, OneDriveWithTheWorkingDirectory) {
  EXPECT_EQ(disk_.CurrentDrive(), 2);
  EXPECT_FALSE(disk_.CurrentDirectory(0).has_value());
  EXPECT_FALSE(disk_.CurrentDirectory(3).has_value());
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  tree_.MakeDirectory("Work Dir");
  ASSERT_EQ(chdir(tree_.Host("Work Dir").c_str()), 0);
  std::optional<Text> current = disk_.CurrentDirectory(2);
  ASSERT_EQ(chdir(saved), 0);
  ASSERT_TRUE(current.has_value());
  std::string expected = tree_.Host("Work Dir").substr(1);
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(*current, expected);
}

TEST_F(PosixDiskTest, ReadsAFileFoundIgnoringCase) {
  tree_.MakeFile("bgfax/FaxIn.Log", "A\r\nB\r\n");
  Handle handle = OpenOk("BGFAX\\FAXIN.LOG", Access::kRead);
  char buffer[16];
  size_t got = 0;
  ASSERT_TRUE(disk_.Read(handle, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "A\r\nB\r\n");
  ASSERT_TRUE(disk_.Read(handle, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(disk_.Close(handle).ok());
}

TEST_F(PosixDiskTest, WriteSeekTruncateCommit) {
  tree_.MakeFile("f.dat", "0123456789");
  Handle handle = OpenOk("F.DAT", Access::kReadWrite, Sharing::kDenyWrite);
  int64_t position = -1;
  ASSERT_TRUE(disk_.Seek(handle, 0, SeekFrom::kEnd, &position).ok());
  EXPECT_EQ(position, 10);
  ASSERT_TRUE(disk_.Seek(handle, 4, SeekFrom::kStart, &position).ok());
  size_t written = 0;
  ASSERT_TRUE(disk_.Write(handle, "ab", 2, &written).ok());
  EXPECT_EQ(written, 2u);
  ASSERT_TRUE(disk_.Seek(handle, -1, SeekFrom::kCurrent, &position).ok());
  EXPECT_EQ(position, 5);
  ASSERT_TRUE(disk_.Truncate(handle).ok());
  EXPECT_TRUE(disk_.Commit(handle).ok());
  EXPECT_TRUE(disk_.Close(handle).ok());
  EXPECT_EQ(tree_.Contents("f.dat"), "0123a");
}

TEST_F(PosixDiskTest, SeekBeforeTheStartFails) {
  tree_.MakeFile("f.dat", "x");
  Handle handle = OpenOk("F.DAT", Access::kRead);
  int64_t position = 0;
  DosError error = disk_.Seek(handle, -5, SeekFrom::kStart, &position);
  EXPECT_FALSE(error.ok());
  EXPECT_LT(error.critical, 0);
  disk_.Close(handle);
}

TEST_F(PosixDiskTest, OpenFailures) {
  tree_.MakeFile("bgfax/plain.txt");
  tree_.MakeDirectory("bgfax/faxin.log");
  EXPECT_EQ(int(OpenError(tree_.Dos("BGFAX\\FAXIN.LOG"), Access::kRead).code),
            0x05);
  EXPECT_EQ(
      int(OpenError(tree_.Dos("BGFAX\\FAXIN.LOG"), Access::kReadWrite).code),
      0x05);
  EXPECT_EQ(int(OpenError(tree_.Dos("BGFAX\\NONE.LOG"), Access::kRead).code),
            0x02);
  EXPECT_EQ(int(OpenError(tree_.Dos("NOFAX\\FAXIN.LOG"), Access::kRead).code),
            0x03);
  EXPECT_EQ(
      int(OpenError(tree_.Dos("BGFAX\\PLAIN.TXT\\X"), Access::kRead).code),
      0x03);
  EXPECT_EQ(int(OpenError(tree_.Dos("BGFAX\\\\PLAIN.TXT"), Access::kRead).code),
            0x03);
}

// The system's own words for a failure, where the DOS message has none:
// the errno's text, "held by another program" for a refused lock, nothing
// for what "File not found", "Path not found" and "Permission denied" say.
TEST_F(PosixDiskTest, HostReasonSaysWhatTheDosMessageDoesNot) {
  tree_.MakeDirectory("bgfax/faxin.log");
  EXPECT_EQ(
      disk_.HostReason(OpenError(tree_.Dos("BGFAX\\FAXIN.LOG"), Access::kRead)),
      "Is a directory");
  EXPECT_EQ(
      disk_.HostReason(OpenError(tree_.Dos("BGFAX\\NONE.LOG"), Access::kRead)),
      "");
  struct Case {
    int error;
    HostOperation operation;
    const char* reason;
  };
  const Case cases[] = {
      {EROFS, HostOperation::kCreate, "Read-only file system"},
      {EISDIR, HostOperation::kOpen, "Is a directory"},
      {ENOTDIR, HostOperation::kResolve, "Not a directory"},
      {EIO, HostOperation::kWrite, "Input/output error"},
      {ETXTBSY, HostOperation::kOpen, "held by another program"},
      {EAGAIN, HostOperation::kLock, "held by another program"},
      {ENOENT, HostOperation::kOpen, ""},
      {EACCES, HostOperation::kOpen, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_.HostReason(DosErrorFromErrno(c.error, c.operation)),
              c.reason)
        << c.error;
  }
  EXPECT_EQ(disk_.HostReason(DosError{}), "");
}

TEST_F(PosixDiskTest, ReadOnlyFileRefusesWriting) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
  tree_.MakeFile("ro.dat", "x");
  chmod(tree_.Host("ro.dat").c_str(), 0444);
  DosError error = OpenError(tree_.Dos("RO.DAT"), Access::kReadWrite);
  EXPECT_EQ(int(error.code), 0x05);
  EXPECT_EQ(int(error.extended), 0);
}

// What is not a file of a disk (a FIFO, with or without a writer, a
// character device, a socket) is refused at an open for reading, at once:
// a FIFO whose writer stays and /dev/zero would never end.
TEST_F(PosixDiskTest, NotAFileIsRefusedAtTheOpen) {
  ASSERT_EQ(mkfifo(tree_.Host("fifo").c_str(), 0600), 0);
  const int writer = open(tree_.Host("fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(symlink("/dev/zero", tree_.Host("zero").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = tree_.Host("sock");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address),
            0);
  for (const char* name : {"FIFO", "ZERO", "SOCK"}) {
    DosError error = OpenError(tree_.Dos(name), Access::kRead);
    EXPECT_EQ(int(error.code), int(kDosAccessDenied)) << name;
    EXPECT_LT(error.critical, 0) << name;
  }
  close(sock);
  close(writer);
}

// A file opened for reading ends where it ended at the open, however much
// another program adds meanwhile.
TEST_F(PosixDiskTest, ReadEndsAtTheSizeOfTheOpen) {
  tree_.MakeFile("FAXIN.LOG", "0123456789");
  Handle handle = OpenOk("FAXIN.LOG", Access::kRead);
  const int writer = open(tree_.Host("FAXIN.LOG").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "more", 4), 4);
  std::string read_back;
  char buffer[3];
  size_t got = 0;
  do {
    ASSERT_TRUE(disk_.Read(handle, buffer, sizeof buffer, &got).ok());
    read_back.append(buffer, got);
    // Whatever is added while it is read is not read either.
    ASSERT_EQ(write(writer, "x", 1), 1);
  } while (got > 0);
  EXPECT_EQ(read_back, "0123456789");
  // A seek back reads the same bytes again, and only them.
  int64_t position = -1;
  ASSERT_TRUE(disk_.Seek(handle, 8, SeekFrom::kStart, &position).ok());
  ASSERT_TRUE(disk_.Read(handle, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "89");
  close(writer);
  disk_.Close(handle);
}

TEST_F(PosixDiskTest, CreateNewUnderTheDosName) {
  tree_.MakeDirectory("bbs");
  mode_t mask = umask(022);
  Handle handle = -1;
  DosError error = disk_.CreateNew(tree_.Dos("BBS\\MCMAIL1.INH"), &handle);
  umask(mask);
  ASSERT_TRUE(error.ok());
  disk_.Close(handle);
  ASSERT_TRUE(tree_.Exists("bbs/MCMAIL1.INH"));
  struct stat info;
  ASSERT_EQ(stat(tree_.Host("bbs/MCMAIL1.INH").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(info.st_size, 0);
  // Once there, it is never made again.
  EXPECT_EQ(int(disk_.CreateNew(tree_.Dos("BBS\\MCMAIL1.INH"), &handle).code),
            0x50);
}

TEST_F(PosixDiskTest, CreateNewNeverBesideACaseVariant) {
  tree_.MakeFile("bbs/mcmail1.inh", "old");
  Handle handle = -1;
  EXPECT_EQ(int(disk_.CreateNew(tree_.Dos("BBS\\MCMAIL1.INH"), &handle).code),
            0x50);
  EXPECT_FALSE(tree_.Exists("bbs/MCMAIL1.INH"));
  EXPECT_EQ(tree_.Contents("bbs/mcmail1.inh"), "old");
}

TEST_F(PosixDiskTest, CreateNewInAMissingDirectory) {
  Handle handle = -1;
  EXPECT_EQ(int(disk_.CreateNew(tree_.Dos("NOBBS\\X.INH"), &handle).code),
            0x03);
}

TEST_F(PosixDiskTest, FullDiskIsAShortCount) {
  // /dev/full answers every write with ENOSPC.
  Handle handle = -1;
  ASSERT_TRUE(disk_
                  .Open("C:\\DEV\\FULL", Access::kWrite,
                        Sharing::kCompatibility, &handle)
                  .ok());
  size_t written = 99;
  EXPECT_TRUE(disk_.Write(handle, "record", 6, &written).ok());
  EXPECT_EQ(written, 0u);
  disk_.Close(handle);
}

TEST_F(PosixDiskTest, WritingAReadOnlyHandleIsRefused) {
  tree_.MakeFile("f.dat", "x");
  Handle handle = OpenOk("F.DAT", Access::kRead);
  size_t written = 0;
  DosError error = disk_.Write(handle, "y", 1, &written);
  EXPECT_FALSE(error.ok());
  EXPECT_LT(error.critical, 0);
  disk_.Close(handle);
  EXPECT_EQ(tree_.Contents("f.dat"), "x");
}

// ---- Sharing ----

void ExpectSharingViolation(const DosError& error, const char* what) {
  EXPECT_EQ(int(error.code), 0x05) << what;
  EXPECT_EQ(int(error.extended), 0x20) << what;
  EXPECT_LT(error.critical, 0) << what;
}

// The refused open was tried again and again for the whole wait.
void ExpectWaitedTheWholeTime(const testing::FakeClock& clock) {
  EXPECT_GE(clock.pauses.size(), 10u);
  EXPECT_EQ(clock.Slept(), kSharingWaitLimit);
}

TEST_F(PosixDiskTest, DenyWriteKeepsOutASecondDenyWrite) {
  tree_.MakeFile("bbs/mcmail1.inh", "x");
  Handle first =
      OpenOk("BBS\\MCMAIL1.INH", Access::kReadWrite, Sharing::kDenyWrite);
  // Open-file-description locks conflict even within one process.
  ExpectSharingViolation(OpenError(tree_.Dos("BBS\\MCMAIL1.INH"),
                                   Access::kReadWrite, Sharing::kDenyWrite),
                         "read-write");
  ExpectWaitedTheWholeTime(clock_);
  ExpectSharingViolation(OpenError(tree_.Dos("BBS\\MCMAIL1.INH"),
                                   Access::kWrite, Sharing::kDenyWrite),
                         "write only");
  // The log's kind of open takes no lock and is let through.
  Handle reader = OpenOk("BBS\\MCMAIL1.INH", Access::kRead);
  disk_.Close(reader);
  disk_.Close(first);
  Handle again =
      OpenOk("BBS\\MCMAIL1.INH", Access::kReadWrite, Sharing::kDenyWrite);
  disk_.Close(again);
}

// A child process that takes a lock on `path` and holds it until told.
class LockHolder {
 public:
  enum Kind { kFlock, kPosixLock };
  LockHolder(const std::string& path, Kind kind) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), O_RDWR);
      bool locked;
      if (kind == kFlock) {
        locked = flock(fd, LOCK_EX) == 0;
      } else {
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        locked = fcntl(fd, F_SETLK, &range) == 0;
      }
      char answer = locked ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char wait;
      if (read(release[0], &wait, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    locked_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  bool locked() const { return locked_; }
  void Release() {
    if (pid_ <= 0) return;
    close(release_);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

TEST_F(PosixDiskTest, AnotherProcessHoldingFlock) {
  tree_.MakeFile("bbs/MCMAIL1.INH", "x");
  LockHolder holder(tree_.Host("bbs/MCMAIL1.INH"), LockHolder::kFlock);
  ASSERT_TRUE(holder.locked());
  ExpectSharingViolation(OpenError(tree_.Dos("BBS\\MCMAIL1.INH"),
                                   Access::kReadWrite, Sharing::kDenyWrite),
                         "flock held");
  ExpectWaitedTheWholeTime(clock_);
  holder.Release();
  Handle handle =
      OpenOk("BBS\\MCMAIL1.INH", Access::kReadWrite, Sharing::kDenyWrite);
  disk_.Close(handle);
}

TEST_F(PosixDiskTest, AnotherProcessHoldingAPosixLock) {
  tree_.MakeFile("bbs/MCMAIL1.INH", "x");
  LockHolder holder(tree_.Host("bbs/MCMAIL1.INH"), LockHolder::kPosixLock);
  ASSERT_TRUE(holder.locked());
  ExpectSharingViolation(OpenError(tree_.Dos("BBS\\MCMAIL1.INH"),
                                   Access::kReadWrite, Sharing::kDenyWrite),
                         "fcntl lock held");
  ExpectWaitedTheWholeTime(clock_);
  // Reading the file is still allowed, and at once.
  clock_.pauses.clear();
  Handle reader = OpenOk("BBS\\MCMAIL1.INH", Access::kRead);
  disk_.Close(reader);
  EXPECT_TRUE(clock_.pauses.empty());
}

TEST_F(PosixDiskTest, AnotherProcessSeesTheDenyWrite) {
  tree_.MakeFile("bbs/MCMAIL1.INH", "x");
  Handle handle =
      OpenOk("BBS\\MCMAIL1.INH", Access::kReadWrite, Sharing::kDenyWrite);
  for (LockHolder::Kind kind : {LockHolder::kFlock, LockHolder::kPosixLock}) {
    // The child's blocking flock() would wait, so it tries without.
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open(tree_.Host("bbs/MCMAIL1.INH").c_str(), O_RDWR);
      bool refused;
      if (kind == LockHolder::kFlock) {
        refused = flock(fd, LOCK_EX | LOCK_NB) != 0;
      } else {
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        refused = fcntl(fd, F_SETLK, &range) != 0;
      }
      _exit(refused ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "kind " << int(kind);
  }
  disk_.Close(handle);
}

TEST_F(PosixDiskTest, FlockCommandIsKeptOut) {
  if (access("/usr/bin/flock", X_OK) != 0) GTEST_SKIP() << "no flock(1)";
  tree_.MakeFile("bbs/MCMAIL1.INH", "x");
  Handle handle =
      OpenOk("BBS\\MCMAIL1.INH", Access::kReadWrite, Sharing::kDenyWrite);
  std::string command =
      "/usr/bin/flock -n -x '" + tree_.Host("bbs/MCMAIL1.INH") + "' true";
  // flock(1) -n exits with 1 when the lock is held elsewhere.
  EXPECT_NE(std::system(command.c_str()), 0);
  disk_.Close(handle);
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// ---- deleting: what the removal of a made file meets as DOS's delete ----

TEST_F(PosixDiskTest, DeleteMadeFileRemovesTheFileFoundIgnoringCase) {
  tree_.MakeFile("bbs/Mcmail1.Inh", "");
  tree_.MakeFile("bbs/MCMAIL2.INH", "other");
  EXPECT_TRUE(
      disk_.DeleteMadeFile(tree_.Dos("BBS\\MCMAIL1.INH"), FileId{}).ok());
  EXPECT_FALSE(tree_.Exists("bbs/Mcmail1.Inh"));
  EXPECT_EQ(tree_.Contents("bbs/MCMAIL2.INH"), "other");
}

TEST_F(PosixDiskTest, DeleteMadeFileRefusalsInDosTerms) {
  tree_.MakeDirectory("bbs/MCMAIL1.INH");
  struct Case {
    const char* name;
    std::string dos;
    int code;
  };
  for (const Case& c :
       {Case{"missing file", tree_.Dos("BBS\\MCMAIL2.INH"), 0x02},
        Case{"missing directory", tree_.Dos("NONE\\MCMAIL1.INH"), 0x03},
        Case{"a directory", tree_.Dos("BBS\\MCMAIL1.INH"), 0x05}}) {
    DosError error = disk_.DeleteMadeFile(c.dos, FileId{});
    EXPECT_EQ(int(error.code), c.code) << c.name;
    EXPECT_LT(error.critical, 0) << c.name;
  }
  EXPECT_TRUE(tree_.Exists("bbs/MCMAIL1.INH"));
}

// A file another program holds is not deleted under it: whatever it writes
// there would go with the name. Deleting never waits.
TEST_F(PosixDiskTest, DeleteMadeFileNeverWaitsForAHolder) {
  for (LockHolder::Kind kind : {LockHolder::kFlock, LockHolder::kPosixLock}) {
    tree_.MakeFile("bbs/MCMAIL1.INH", "");
    LockHolder holder(tree_.Host("bbs/MCMAIL1.INH"), kind);
    ASSERT_TRUE(holder.locked());
    ExpectSharingViolation(
        disk_.DeleteMadeFile(tree_.Dos("BBS\\MCMAIL1.INH"), FileId{}),
        kind == LockHolder::kFlock ? "flock" : "fcntl");
    EXPECT_TRUE(tree_.Exists("bbs/MCMAIL1.INH"));
    EXPECT_TRUE(clock_.pauses.empty());
    holder.Release();
    EXPECT_TRUE(
        disk_.DeleteMadeFile(tree_.Dos("BBS\\MCMAIL1.INH"), FileId{}).ok());
    EXPECT_FALSE(tree_.Exists("bbs/MCMAIL1.INH"));
  }
}

// As DOS's file sharing refuses to delete a file that is open: the program
// closes a file before it deletes it.
TEST_F(PosixDiskTest, DeleteMadeFileKeepsAFileThisProgramHasOpenDenyingWrite) {
  tree_.MakeFile("bbs/MCMAIL1.INH", "");
  Handle handle =
      OpenOk("BBS\\MCMAIL1.INH", Access::kReadWrite, Sharing::kDenyWrite);
  ExpectSharingViolation(
      disk_.DeleteMadeFile(tree_.Dos("BBS\\MCMAIL1.INH"), FileId{}),
      "own deny-write handle");
  EXPECT_TRUE(tree_.Exists("bbs/MCMAIL1.INH"));
  disk_.Close(handle);
  EXPECT_TRUE(
      disk_.DeleteMadeFile(tree_.Dos("BBS\\MCMAIL1.INH"), FileId{}).ok());
  EXPECT_FALSE(tree_.Exists("bbs/MCMAIL1.INH"));
}

// ---- removing a file the run made ----

// A file the run made goes only while it is empty and still the file made:
// bytes in it, or another file under the name, are another program's.
TEST_F(PosixDiskTest, DeleteMadeFileRemovesOnlyTheEmptyFileMade) {
  const std::string dos = tree_.Dos("BBS\\MCMAIL1.INH");
  tree_.MakeDirectory("bbs");
  Handle made_handle = -1;
  ASSERT_TRUE(disk_.CreateNew(dos, &made_handle).ok());
  const FileId made = disk_.IdOf(made_handle);
  EXPECT_TRUE(made.known);
  disk_.Close(made_handle);

  // Another run's record in it: kept, whole.
  tree_.MakeFile("bbs/MCMAIL1.INH", "their record");
  ExpectSharingViolation(disk_.DeleteMadeFile(dos, made), "a record in it");
  EXPECT_EQ(tree_.Contents("bbs/MCMAIL1.INH"), "their record");

  // Another empty file put under the name (made while this one still
  // existed, so never the same inode): kept.
  tree_.MakeFile("bbs/other", "");
  ASSERT_EQ(rename(tree_.Host("bbs/other").c_str(),
                   tree_.Host("bbs/MCMAIL1.INH").c_str()),
            0);
  Handle other_handle = OpenOk("BBS\\MCMAIL1.INH", Access::kRead);
  const FileId other = disk_.IdOf(other_handle);
  disk_.Close(other_handle);
  EXPECT_FALSE(other == made);
  ExpectSharingViolation(disk_.DeleteMadeFile(dos, made), "another file");
  EXPECT_TRUE(tree_.Exists("bbs/MCMAIL1.INH"));

  // Empty and the file named: removed.
  EXPECT_TRUE(disk_.DeleteMadeFile(dos, other).ok());
  EXPECT_FALSE(tree_.Exists("bbs/MCMAIL1.INH"));
}

// Held by another program, the file is kept, even empty: that program is
// about to write its record.
TEST_F(PosixDiskTest, DeleteMadeFileKeepsAFileAnotherProcessHolds) {
  tree_.MakeFile("bbs/MCMAIL1.INH", "");
  const std::string dos = tree_.Dos("BBS\\MCMAIL1.INH");
  Handle handle = OpenOk("BBS\\MCMAIL1.INH", Access::kRead);
  const FileId made = disk_.IdOf(handle);
  disk_.Close(handle);
  LockHolder holder(tree_.Host("bbs/MCMAIL1.INH"), LockHolder::kFlock);
  ASSERT_TRUE(holder.locked());
  ExpectSharingViolation(disk_.DeleteMadeFile(dos, made), "held");
  EXPECT_TRUE(tree_.Exists("bbs/MCMAIL1.INH"));
  holder.Release();
  EXPECT_TRUE(disk_.DeleteMadeFile(dos, made).ok());
  EXPECT_FALSE(tree_.Exists("bbs/MCMAIL1.INH"));
}

}  // namespace
}  // namespace trovane::posix
