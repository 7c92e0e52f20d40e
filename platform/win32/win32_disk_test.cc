// The Win32 file services on real files (run under Wine in the cross
// build): error codes, sharing modes, positions.
#include "platform/win32/win32_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/win32/win_text.h"
#include "platform/win32/windows_api.h"
#include "tests/support/fake_clock.h"

namespace trovane::win32 {
namespace {

// Checks Win32Disk against real files, with another program played by direct Win32 calls. The
// fixture gives each test a fresh directory, and the tests mostly set up and inspect files through
// Windows itself, so that the disk is not its own witness. Names are built as DOS text and turned
// into UTF-16 for those direct calls. The shared disk_ waits on a fake clock, so a test can ask
// how long an open would have waited, or that it did not wait. Handles have to be closed before a
// test ends, since the cleanup cannot delete a file that is still held without delete sharing.
std::wstring Wide(const Text& dos) {
  std::u16string u = Utf16FromCp437(dos);
  return std::wstring(u.begin(), u.end());
}

// A fresh directory under the temporary directory, removed afterwards.
class Win32DiskTest : public ::testing::Test {
 protected:
  // Tries numbered names until CreateDirectoryW makes a new one, so that a test never begins among
  // another run's files. A fatal failure here makes GoogleTest skip the test's body.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring base(temp);
    std::u16string base16(base.begin(), base.end());
    // Wine reuses process numbers, so a directory left by an earlier run
    // may hold the first names tried.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      // GetTempPathW ends its answer with a backslash, so the name is joined on directly. Process
      // 1234 tries TRV1234_0, then TRV1234_1.
      dir_ = Cp437FromUtf16(base16) + "TRV" +
             std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(counter_++);
      if (CreateDirectoryW(Wide(dir_).c_str(), nullptr)) return;
      // Only a name already taken is worth another number. A missing or write-protected temporary
      // directory would fail the same way a thousand times.
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    FAIL() << "no fresh directory under " << dir_;
  }

  // Runs before the members are destroyed, so a handle left open in disk_ still blocks the
  // deletion of its file.
  void TearDown() override {
    for (const Text& file : made_) {
      // A read-only file refuses deletion, and some tests leave one behind, so the attribute is
      // cleared first.
      SetFileAttributesW(Wide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
      // made_ does not say whether a name became a file, a directory or nothing. Both removals are
      // tried, and the one that does not fit simply fails.
      DeleteFileW(Wide(file).c_str());
      RemoveDirectoryW(Wide(file).c_str());
    }
    RemoveDirectoryW(Wide(dir_).c_str());
  }

  // Creates nothing: it builds the full name and records it for TearDown. A test that makes a file
  // or directory under the name without going through here leaves it behind, and then the test's
  // directory is not empty and stays too.
  Text Path(const Text& name) {
    made_.push_back(dir_ + "\\" + name);
    return made_.back();
  }

  // A file holding `bytes`, made through Windows itself.
  Text MakeFile(const Text& name, const std::string& bytes) {
    Text path = Path(name);
    // CREATE_ALWAYS empties a file already there. The handle is closed again below, so the disk
    // under test later meets no other holder.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Not ASSERT_NE, which returns without a value and so cannot stand in a method that returns
    // Text.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done,
              nullptr);
    CloseHandle(h);
    return path;
  }

  // What the file holds, read through Windows itself.
  std::string ReadAll(const Text& path) {
    // Shares reading and writing, so it can look at a file that another handle still has open for
    // writing, as long as that handle lets others read.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A marker instead of an empty string, so that a file that cannot be opened is not mistaken
    // for an empty one.
    if (h == INVALID_HANDLE_VALUE) return "(missing)";
    // One read of at most 4096 bytes, which is plenty for the short records used here. A longer
    // file would come back cut off.
    std::string bytes(4096, '\0');
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
  }

  // The wait for a busy file passes in a moment; the test of the wait in
  // real time has a disk of its own.
  testing::FakeClock clock_;
  // Built from clock_, which therefore has to be declared before it: members are constructed in
  // the order of their declaration.
  Win32Disk disk_{clock_};
  Text dir_;
  std::vector<Text> made_;
  // Static because GoogleTest builds a new fixture object for each test. A plain member would
  // start from 0 again and run into the names of earlier tests.
  static inline int counter_ = 0;
};

// Compares both levels of a DOS error: a busy file and a read-only one share the code
// kDosAccessDenied and differ in the extended code. The casts to int make a failure print numbers,
// as uint8_t would print as characters.
void ExpectError(const DosError& error, uint8_t code, uint8_t extended) {
  EXPECT_EQ(int(error.code), int(code));
  EXPECT_EQ(int(error.extended), int(extended));
  EXPECT_EQ(error.critical, -1);
}

TEST_F(Win32DiskTest, MissingFileAndMissingDirectory) {
  Handle h = -1;
  // Compatibility mode denies others nothing, so Open makes a single try and the retry loop plays
  // no part.
  ExpectError(disk_.Open(dir_ + "\\NONE.LOG", Access::kRead,
                         Sharing::kCompatibility, &h),
              kDosFileNotFound, kDosFileNotFound);
  ExpectError(disk_.Open(dir_ + "\\NODIR\\FAXIN.LOG", Access::kRead,
                         Sharing::kCompatibility, &h),
              kDosPathNotFound, kDosPathNotFound);
  // The missing directory is reported ahead of anything about the file, as for an open.
  ExpectError(disk_.CreateNew(dir_ + "\\NODIR\\MCMAIL1.INH", &h),
              kDosPathNotFound, kDosPathNotFound);
}

TEST_F(Win32DiskTest, DoubledBackslashIsPathNotFound) {
  // The file really exists, so the refusal below comes from the form of the name and not from a
  // missing file.
  Text path = MakeFile("FAXIN.LOG", "x");
  (void)path;
  Handle h = -1;
  ExpectError(disk_.Open(dir_ + "\\\\FAXIN.LOG", Access::kRead,
                         Sharing::kCompatibility, &h),
              kDosPathNotFound, kDosPathNotFound);
}

TEST_F(Win32DiskTest, CreateNewNeverTakesAnExistingFile) {
  Text path = Path("MCMAIL1.INH");
  Handle first = -1;
  ASSERT_TRUE(disk_.CreateNew(path, &first).ok());
  size_t written = 0;
  ASSERT_TRUE(disk_.Write(first, "abc", 3, &written).ok());
  EXPECT_EQ(written, 3u);
  ASSERT_TRUE(disk_.Close(first).ok());

  Handle second = -1;
  // CREATE_NEW fails when the name exists, and does so in one step with the creation. A check
  // followed by a create would leave room for another program in between.
  ExpectError(disk_.CreateNew(path, &second), kDosFileExists, kDosFileExists);
  // The existing file was not truncated.
  Handle h = -1;
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &h).ok());
  // Seeking to the end reports the size: 3 for the bytes "abc". A truncating create would have
  // left 0.
  int64_t size = -1;
  ASSERT_TRUE(disk_.Seek(h, 0, SeekFrom::kEnd, &size).ok());
  EXPECT_EQ(size, 3);
  disk_.Close(h);
}

TEST_F(Win32DiskTest, DenyWriteRefusesASecondWriterButNotAReader) {
  Text path = MakeFile("MCMAIL1.INH", "record");
  Handle held = -1;
  ASSERT_TRUE(
      disk_.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &held).ok());

  Handle other = -1;
  // Windows checks sharing for each open and not for each process, so two handles of the same disk
  // conflict just as two programs would. The first holder shares reading only, and this open asks
  // to write.
  ExpectError(disk_.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &other),
              kDosAccessDenied, kDosSharingViolation);
  // Refused only after the whole wait, tried again and again.
  EXPECT_GE(clock_.pauses.size(), 10u);
  // Compared before the next deny-write open, which goes through the wait again on the same clock.
  EXPECT_EQ(clock_.Slept(), kSharingWaitLimit);
  ExpectError(disk_.Open(path, Access::kWrite, Sharing::kDenyWrite, &other),
              kDosAccessDenied, kDosSharingViolation);
  // Compatibility mode is let off the wait but not the conflict: it asks for write access, which
  // the holder does not share.
  ExpectError(disk_.Open(path, Access::kWrite, Sharing::kCompatibility, &other),
              kDosAccessDenied, kDosSharingViolation);
  // A reader that lets others write is welcome.
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &other).ok());
  disk_.Close(other);
  disk_.Close(held);
}

TEST_F(Win32DiskTest, AFileHeldForWritingCannotBeOpenedDenyWrite) {
  Text path = MakeFile("MCMAIL1.INH", "record");
  // Another program writing the file, sharing it freely.
  HANDLE writer = CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  Handle h = -1;
  // Sharing is checked in both directions. The writer lets others do as they like, but deny-write
  // shares reading only, and that clashes with the write access the writer already has.
  ExpectError(disk_.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &h),
              kDosAccessDenied, kDosSharingViolation);
  EXPECT_EQ(clock_.Slept(), kSharingWaitLimit);
  // The log is read in compatibility mode and is still readable, at once.
  clock_.pauses.clear();
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &h).ok());
  disk_.Close(h);
  EXPECT_TRUE(clock_.pauses.empty());
  CloseHandle(writer);
}

// Another program writes the file and lets it go after half a second; the
// deny-write open waits on the real clock and then has it.
TEST_F(Win32DiskTest, AWriterThatLetsGoWithinTheWaitIsWaitedFor) {
  Text path = MakeFile("MCMAIL1.INH", "record");
  // Shares reading only, so the open below is refused until this handle is closed.
  HANDLE writer =
      CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // A handle belongs to the process and not to a thread, so this thread can close the one opened
  // outside it.
  std::thread letting_go([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CloseHandle(writer);
  });
  // Built without a clock argument, so it pauses on the real steady clock. The fixture's disk_
  // would use up its whole wait before the writer lets go.
  Win32Disk disk;
  const auto start = std::chrono::steady_clock::now();
  Handle h = -1;
  DosError error = disk.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &h);
  const auto took = std::chrono::steady_clock::now() - start;
  // Joined before the assertions: ASSERT_TRUE leaves the test when it fails, and destroying a
  // thread that is still joinable ends the whole program.
  letting_go.join();
  ASSERT_TRUE(error.ok()) << "code " << int(error.code);
  // The thread may have been asleep for a while before the timing started, so the measured wait
  // can fall short of 500 ms. The upper bound stays below the limit of about 2 seconds, so success
  // has to come from a retry soon after the release.
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  disk.Close(h);
}

TEST_F(Win32DiskTest, OtherRefusalsAreNotWaitedFor) {
  Text path = MakeFile("MCMAIL1.INH", "record");
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  Handle h = -1;
  // A read-only file gives the same code as a busy one, kDosAccessDenied, so the decision to wait
  // has to rest on more than the code. Deny-write is used in all three opens because other sharing
  // modes bypass the retry loop.
  EXPECT_FALSE(
      disk_.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &h).ok());
  EXPECT_FALSE(disk_
                   .Open(dir_ + "\\NONE.INH", Access::kReadWrite,
                         Sharing::kDenyWrite, &h)
                   .ok());
  EXPECT_FALSE(disk_
                   .Open(dir_ + "\\NODIR\\NONE.INH", Access::kReadWrite,
                         Sharing::kDenyWrite, &h)
                   .ok());
  EXPECT_TRUE(clock_.pauses.empty());
}

// ---- deleting ----

bool Exists(const Text& path) {
  // Works for files and directories alike, and opens no handle that could disturb the sharing
  // under test.
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(Win32DiskTest, DeleteMadeFileRemovesAClosedEmptyFile) {
  Text path = MakeFile("MCMAIL1.INH", "");
  // An id that is not known skips the comparison of identities, so being empty and unheld is
  // enough for the removal.
  EXPECT_TRUE(disk_.DeleteMadeFile(path, FileId{}).ok());
  EXPECT_FALSE(Exists(path));
  ExpectError(disk_.DeleteMadeFile(path, FileId{}), kDosFileNotFound,
              kDosFileNotFound);
  ExpectError(disk_.DeleteMadeFile(dir_ + "\\NODIR\\MCMAIL1.INH", FileId{}),
              kDosPathNotFound, kDosPathNotFound);
}

// Another program's file is not deleted under it, and neither is one the
// program itself still has open: as DOS's file sharing refuses.
TEST_F(Win32DiskTest, DeleteMadeFileKeepsAnOpenFile) {
  Text path = MakeFile("MCMAIL1.INH", "");
  HANDLE writer =
      CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // DeleteMadeFile opens with no sharing at all, which conflicts with whatever the writer has
  // open. It makes one try and does not wait.
  ExpectError(disk_.DeleteMadeFile(path, FileId{}), kDosAccessDenied,
              kDosSharingViolation);
  EXPECT_TRUE(Exists(path));
  CloseHandle(writer);

  Handle own = -1;
  ASSERT_TRUE(
      disk_.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &own).ok());
  ExpectError(disk_.DeleteMadeFile(path, FileId{}), kDosAccessDenied,
              kDosSharingViolation);
  EXPECT_TRUE(Exists(path));
  disk_.Close(own);
  // With both handles closed the same call succeeds, which shows that the open handles were the
  // reason for the refusals.
  EXPECT_TRUE(disk_.DeleteMadeFile(path, FileId{}).ok());
  EXPECT_FALSE(Exists(path));
}

TEST_F(Win32DiskTest, DeleteMadeFileRefusesAReadOnlyFileAndADirectory) {
  Text path = MakeFile("MCMAIL1.INH", "");
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  // The read-only bit is looked at after the open, through the handle.
  EXPECT_EQ(int(disk_.DeleteMadeFile(path, FileId{}).code),
            int(kDosAccessDenied));
  EXPECT_TRUE(Exists(path));
  Text sub = Path("MCMAIL2.INH");
  ASSERT_TRUE(CreateDirectoryW(Wide(sub).c_str(), nullptr));
  // Windows opens a directory only with FILE_FLAG_BACKUP_SEMANTICS, which DeleteMadeFile does not
  // pass, so the open itself is denied. Should the open get through, the attribute check gives the
  // same code.
  EXPECT_EQ(int(disk_.DeleteMadeFile(sub, FileId{}).code),
            int(kDosAccessDenied));
  EXPECT_TRUE(Exists(sub));
}

// A file the run made goes only while it is empty, still the file made,
// and open nowhere else; it is removed through the handle that holds it
// with no sharing.
TEST_F(Win32DiskTest, DeleteMadeFileRemovesOnlyTheEmptyFileMade) {
  Text path = Path("MCMAIL1.INH");
  Handle created = -1;
  ASSERT_TRUE(disk_.CreateNew(path, &created).ok());
  // Taken while the handle is open: after Close the number names no file and IdOf returns an
  // unknown id, which DeleteMadeFile would not compare.
  const FileId made = disk_.IdOf(created);
  EXPECT_TRUE(made.known);
  disk_.Close(created);

  // Open elsewhere, even empty: kept.
  HANDLE other =
      CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // The other handle shares even deletion, but the sharing is refused from this side:
  // DeleteMadeFile shares nothing, and the other handle already has read and write access.
  EXPECT_FALSE(disk_.DeleteMadeFile(path, made).ok());
  EXPECT_TRUE(Exists(path));
  // Another run's record in it: kept, whole.
  DWORD wrote = 0;
  ASSERT_TRUE(WriteFile(other, "record", 6, &wrote, nullptr));
  CloseHandle(other);
  // Nobody holds the file now and the id still matches, so its size of 6 bytes alone keeps it.
  EXPECT_FALSE(disk_.DeleteMadeFile(path, made).ok());
  EXPECT_EQ(ReadAll(path), "record");

  // Another empty file put under the name (made while this one still
  // existed): kept.
  Text replacement = MakeFile("OTHER.INH", "");
  // The name now leads to the file made as OTHER.INH. As both files existed at once, they cannot
  // have had the same file index.
  ASSERT_TRUE(MoveFileExW(Wide(replacement).c_str(), Wide(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING));
  Handle named = -1;
  ASSERT_TRUE(disk_.Open(path, Access::kRead, Sharing::kDenyNone, &named).ok());
  const FileId now = disk_.IdOf(named);
  disk_.Close(named);
  EXPECT_FALSE(now == made);
  // Empty and unheld, so only the comparison of ids can refuse here.
  EXPECT_FALSE(disk_.DeleteMadeFile(path, made).ok());
  EXPECT_TRUE(Exists(path));

  // Empty, open nowhere, and the file named: removed.
  EXPECT_TRUE(disk_.DeleteMadeFile(path, now).ok());
  EXPECT_FALSE(Exists(path));
}

// A file opened for reading ends where it ended at the open, however much
// another program adds meanwhile; a device read as a file is refused.
TEST_F(Win32DiskTest, ReadEndsAtTheSizeOfTheOpenAndRefusesADevice) {
  Text path = MakeFile("FAXIN.LOG", "0123456789");
  Handle handle = -1;
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &handle).ok());
  // FILE_APPEND_DATA puts each write at the end of the file, wherever that is by then. The reading
  // handle shares writing, so this open is allowed beside it.
  HANDLE writer = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  // Makes the file 14 bytes long, while the reader keeps the 10 bytes it saw at its open as its
  // end.
  ASSERT_TRUE(WriteFile(writer, "more", 4, &wrote, nullptr));
  std::string read_back;
  char buffer[3];
  size_t got = 0;
  do {
    // With a 3-byte buffer the reads give 3, 3, 3, 1 and 0 bytes. The last is clamped to 10 - 10 =
    // 0, although the file holds 18 bytes by then.
    ASSERT_TRUE(disk_.Read(handle, buffer, sizeof buffer, &got).ok());
    read_back.append(buffer, got);
    ASSERT_TRUE(WriteFile(writer, "x", 1, &wrote, nullptr));
  } while (got > 0);
  EXPECT_EQ(read_back, "0123456789");
  CloseHandle(writer);
  disk_.Close(handle);

  Handle device = -1;
  // Where the device opens, OpenOnce turns it away because GetFileType does not call it a disk
  // file. That check is made for opens that only read.
  DosError error = disk_.Open(dir_ + "\\NUL", Access::kRead,
                              Sharing::kCompatibility, &device);
  EXPECT_EQ(int(error.code), int(kDosAccessDenied));
  if (error.ok()) disk_.Close(device);
}

TEST_F(Win32DiskTest, ReadOnlyFileAndDirectoryAreAccessDenied) {
  Text path = MakeFile("MCMAIL1.INH", "record");
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  Handle h = -1;
  DosError error =
      disk_.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &h);
  EXPECT_EQ(int(error.code), int(kDosAccessDenied));
  // The extended code has to tell this lasting refusal from a busy file, which is worth trying
  // again.
  EXPECT_NE(int(error.extended), int(kDosSharingViolation));
  EXPECT_NE(int(error.extended), int(kDosLockViolation));
  // The read-only bit counts against an open only when it asks to write.
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &h).ok());
  disk_.Close(h);

  Text sub = Path("MCMAIL2.INH");
  ASSERT_TRUE(CreateDirectoryW(Wide(sub).c_str(), nullptr));
  error = disk_.Open(sub, Access::kReadWrite, Sharing::kDenyWrite, &h);
  EXPECT_EQ(int(error.code), int(kDosAccessDenied));
  EXPECT_NE(int(error.extended), int(kDosSharingViolation));
}

TEST_F(Win32DiskTest, ReadWriteSeekTruncate) {
  // The length of 15 is given because the text holds a zero byte, where a plain C string would
  // end. Control-Z and CR LF are there because a text-mode read would stop at or change them.
  Text path = MakeFile("DATA.BIN", std::string("0123456789\x1A\r\n\0z", 15));
  Handle h = -1;
  // A read-write open records no end, so reads go as far as the file does at that moment, unlike
  // an open that only reads.
  ASSERT_TRUE(
      disk_.Open(path, Access::kReadWrite, Sharing::kDenyWrite, &h).ok());
  char buffer[32];
  size_t got = 0;
  ASSERT_TRUE(disk_.Read(h, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), std::string("0123456789\x1A\r\n\0z", 15));
  // At the end of the file a read succeeds with a count of 0; it is not an error.
  ASSERT_TRUE(disk_.Read(h, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 0u);

  int64_t position = -1;
  ASSERT_TRUE(disk_.Seek(h, 10, SeekFrom::kStart, &position).ok());
  EXPECT_EQ(position, 10);
  size_t written = 0;
  ASSERT_TRUE(disk_.Write(h, "AB", 2, &written).ok());
  EXPECT_EQ(written, 2u);
  // Writing two bytes at 10 left the position at 12, so one back is 11, between the A and the B.
  ASSERT_TRUE(disk_.Seek(h, -1, SeekFrom::kCurrent, &position).ok());
  EXPECT_EQ(position, 11);
  // Cuts the file at the current position, 11: bytes 0 to 10 stay, and the B and the three bytes
  // after it go.
  ASSERT_TRUE(disk_.Truncate(h).ok());
  ASSERT_TRUE(disk_.Commit(h).ok());
  ASSERT_TRUE(disk_.Seek(h, 0, SeekFrom::kEnd, &position).ok());
  EXPECT_EQ(position, 11);
  ASSERT_TRUE(disk_.Seek(h, 0, SeekFrom::kStart, &position).ok());
  ASSERT_TRUE(disk_.Read(h, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "0123456789A");
  // Before the start of the file is refused.
  EXPECT_FALSE(disk_.Seek(h, -100, SeekFrom::kCurrent, &position).ok());
  ASSERT_TRUE(disk_.Close(h).ok());
}

TEST_F(Win32DiskTest, HandleNumbersAreReusedAndCheckedAfterClose) {
  Text path = MakeFile("A.TXT", "a");
  Handle first = -1, second = -1;
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &first).ok());
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &second).ok());
  EXPECT_GE(first, 5);  // after the five standard handles
  EXPECT_NE(first, second);
  ASSERT_TRUE(disk_.Close(first).ok());
  char c;
  size_t got = 0;
  // Close emptied the slot, so the number is refused before Windows is asked. 0x06 is the code for
  // an invalid handle.
  ExpectError(disk_.Read(first, &c, 1, &got), 0x06, 0x06);
  ExpectError(disk_.Close(first), 0x06, 0x06);
  Handle third = -1;
  ASSERT_TRUE(
      disk_.Open(path, Access::kRead, Sharing::kCompatibility, &third).ok());
  // Adopt takes the first free slot: the opens got 5 and 6, closing 5 freed the first slot, and
  // the third open gets 5 again.
  EXPECT_EQ(third, first);
  disk_.Close(second);
  disk_.Close(third);
  // Below the first number the disk hands out, so the standard handles cannot be closed through
  // it.
  ExpectError(disk_.Close(0), 0x06, 0x06);
  // Far past the table, which has two slots here: 1000 stands for index 995.
  ExpectError(disk_.Close(1000), 0x06, 0x06);
}

TEST_F(Win32DiskTest, CurrentDriveAndDirectoryAreWindowsOwn) {
  // The current directory belongs to the whole process, so it is put back below. TearDown could
  // not remove the test's directory while it is the current one.
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(dir_).c_str()));
  int drive = disk_.CurrentDrive();
  // Clearing bit 0x20 makes an ASCII letter upper case: 'c' (0x63) becomes 'C' (0x43), which gives
  // drive 2.
  EXPECT_EQ(drive, (dir_[0] & ~0x20) - 'A');
  std::optional<Text> current = disk_.CurrentDirectory(drive);
  ASSERT_TRUE(current.has_value());
  // The directory without "X:\".
  EXPECT_EQ(*current, dir_.substr(3));
  SetCurrentDirectoryW(saved);

  // A drive letter that names no drive has no current directory.
  DWORD drives = GetLogicalDrives();
  for (int letter = 25; letter >= 0; --letter) {
    // Bit 0 stands for A: and bit 25 for Z:. The search starts at Z: and stops at the first letter
    // not in use.
    if (!(drives & (1u << letter))) {
      EXPECT_EQ(disk_.CurrentDirectory(letter), std::nullopt) << letter;
      break;
    }
  }
  // Drive numbers run from 0 to 25. The range is checked before a letter is made from the number,
  // as 26 would give the character after Z.
  EXPECT_EQ(disk_.CurrentDirectory(26), std::nullopt);
  EXPECT_EQ(disk_.CurrentDirectory(-1), std::nullopt);
}

}  // namespace
}  // namespace trovane::win32
