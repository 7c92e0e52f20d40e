// The file services on Win32: real drives and per-drive current
// directories, CreateFileW with real sharing modes, Win32 errors in DOS
// terms. A deny-write open that meets another holder's sharing mode is
// tried again for about 2 seconds before the refusal stands, as DOS's file
// sharing does (see platform/pc/sharing_retry.h).
#ifndef TROVANE_PLATFORM_WIN32_WIN32_DISK_H_
#define TROVANE_PLATFORM_WIN32_WIN32_DISK_H_

#include <vector>

#include "platform/pc/sharing_retry.h"
#include "platform/pc/steady_retry_clock.h"
#include "platform/platform.h"

namespace trovane::win32 {

class Win32Disk : public Disk {
 public:
  // The wait for a busy file runs on the steady clock, or on `clock`.
  Win32Disk() : Win32Disk(own_clock_) {}
  explicit Win32Disk(RetryClock& clock) : retry_(clock) {}
  // Closes whatever is still open: nothing above the seam relies on it, as
  // the program closes its files itself, but no handle is leaked.
  ~Win32Disk() override;
  Win32Disk(const Win32Disk&) = delete;
  Win32Disk& operator=(const Win32Disk&) = delete;

  int CurrentDrive() override;
  std::optional<Text> CurrentDirectory(int drive) override;
  DosError Open(const DiskPath& path, Access access, Sharing sharing,
                Handle* handle) override;
  DosError CreateNew(const DiskPath& path, Handle* handle) override;
  DosError Read(Handle handle, char* buffer, size_t n, size_t* got) override;
  DosError Write(Handle handle, const char* buffer, size_t n,
                 size_t* written) override;
  DosError Seek(Handle handle, int64_t offset, SeekFrom from,
                int64_t* position) override;
  DosError Truncate(Handle handle) override;
  DosError Commit(Handle handle) override;
  DosError Close(Handle handle) override;
  void FlushBuffers() override;
  // kHostBlockSize bytes of committed pages, reserved at the first call.
  BlockBuffer ReadBlock() override;
  // The volume serial number and the file index.
  // The directory must be there and be a directory; Windows keeps no
  // write permission on a directory that a creation could be refused by
  // short of its access list, which only the creation reads.
  DosError CheckNewFile(const DiskPath& path) override;
  DosError CheckWriteAccess(const DiskPath& path) override;
  // "\\server\share", "\\?\C:" and "\\?\UNC\server\share"
  // (platform/pc/network_root.h).
  size_t NetworkRoot(const Text& path) override;
  // The volume's cluster size (GetDiskFreeSpaceW) and the bytes free to
  // this user, quotas counted (GetDiskFreeSpaceExW). A new file's
  // directory entry is not counted: NTFS keeps it, and a file as small as
  // a record, in its file table.
  DosError CheckRoom(const DiskPath& path, int64_t file_size, int64_t bytes,
                     bool new_file) override;
  FileId IdOf(Handle handle) override;
  // Opened with the right to delete and no sharing at all, so that no one
  // else has it open or can open it; then, when it is still empty and
  // still the file `made`, removed through that very handle
  // (FILE_DISPOSITION_INFO): the name cannot lead to another file between
  // the look and the removal.
  DosError DeleteMadeFile(const DiskPath& path, const FileId& made) override;
  // A prepared DOS path is a Windows path as it stands; Windows names are
  // case-blind.
  Text HostPathOf(const DiskPath& path) override { return path.dos; }
  // The system's message for the Win32 error code (FormatMessage), except
  // for the codes whose DOS message says it already.
  Text HostReason(const DosError& error) override;

 private:
  struct OpenFile {
    void* handle = nullptr;  // the Win32 HANDLE; nullptr when the slot is free
    bool writable = false;
    // Opened for reading: read up to `end`, its size at the open (-1: no
    // limit); `at` is the position as the reads and seeks moved it.
    int64_t end = -1;
    int64_t at = 0;
  };
  // The slot of an open handle; nullptr when the number names none.
  OpenFile* SlotOf(Handle handle);

  // The DOS handle numbers begin after the five standard handles (0-4).
  static constexpr Handle kFirstHandle = 5;

  Handle Adopt(void* native, bool writable);
  // nullptr when the number names no open file.
  void* Native(Handle handle) const;

  // One try of an open.
  DosError OpenOnce(const Text& path, Access access, Sharing sharing,
                    Handle* handle);

  std::vector<OpenFile> files_;
  char* block_ = nullptr;
  static inline SteadyRetryClock own_clock_;
  SharingRetry retry_;
};

}  // namespace trovane::win32

#endif  // TROVANE_PLATFORM_WIN32_WIN32_DISK_H_
