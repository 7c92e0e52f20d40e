// The Disk of the POSIX backend: one drive, C:, rooted at "/", holding the
// process's working directory as its current directory. Handles are file
// descriptors.
//
// POSIX has no sharing modes, so deny-write is kept among the programs that
// lock: an open with deny-write takes a non-blocking open-file-description
// write lock over the whole file and a non-blocking flock(); another
// holder of either makes the open a sharing violation. Compatibility opens
// take no lock. An open refused by another holder is tried again for about
// 2 seconds before the refusal stands, as DOS's file sharing does (see
// platform/pc/sharing_retry.h); no lock is ever waited for in the kernel.
// A lease that the open breaks (EWOULDBLOCK: another program, Samba say,
// has been told to give the file up) is such a refusal too, for every
// open, the compatibility open of the log included.
#ifndef TROVANE_PLATFORM_POSIX_POSIX_DISK_H_
#define TROVANE_PLATFORM_POSIX_POSIX_DISK_H_

#include "platform/pc/sharing_retry.h"
#include "platform/pc/steady_retry_clock.h"
#include "platform/platform.h"

namespace trovane::posix {

class PosixDisk : public Disk {
 public:
  // The wait for a busy file runs on the steady clock, or on `clock`.
  PosixDisk() : PosixDisk(own_clock_) {}
  explicit PosixDisk(RetryClock& clock) : retry_(clock) {}
  ~PosixDisk() override;
  PosixDisk(const PosixDisk&) = delete;
  PosixDisk& operator=(const PosixDisk&) = delete;

  int CurrentDrive() override;
  std::optional<Text> CurrentDirectory(int drive) override;
  DosError Open(const DiskPath& path, Access access, Sharing sharing,
                Handle* handle) override;
  DosError CreateNew(const DiskPath& path, Handle* handle) override;
  // A file opened for reading is read up to the size it had at its open.
  DosError Read(Handle handle, char* buffer, size_t n, size_t* got) override;
  // A full disk (ENOSPC, EDQUOT, EFBIG) gives a short count, as on DOS.
  DosError Write(Handle handle, const char* buffer, size_t n,
                 size_t* written) override;
  DosError Seek(Handle handle, int64_t offset, SeekFrom from,
                int64_t* position) override;
  DosError Truncate(Handle handle) override;
  DosError Commit(Handle handle) override;
  DosError Close(Handle handle) override;
  void FlushBuffers() override;
  // kHostBlockSize bytes of anonymous pages, mapped at the first call: the
  // process's block, kept to its end, or, while another disk holds that,
  // pages of this disk's own.
  BlockBuffer ReadBlock() override;
  // The directory resolved as for a creation, then access(2) for writing
  // and searching it: EACCES and EROFS as a creation would meet them; and
  // statvfs for a free inode, ENOSPC as the creation would meet it.
  DosError CheckNewFile(const DiskPath& path) override;
  // faccessat(2) for writing with the effective ids, as the open itself is
  // judged; a directory is refused as DOS refuses to open one.
  DosError CheckWriteAccess(const DiskPath& path) override;
  // Drive C: is the root; "//" is no share here.
  size_t NetworkRoot(const Text& path) override {
    (void)path;
    return 0;
  }
  // statvfs of the file (of its directory, for a new one): the blocks the
  // bytes take beyond the file's last one against the free ones (those a
  // process of root may use too, for root); then RLIMIT_FSIZE.
  DosError CheckRoom(const DiskPath& path, int64_t file_size, int64_t bytes,
                     bool new_file) override;
  // Device and inode.
  FileId IdOf(Handle handle) override;
  // Unlinks the file, but only while no other program holds it: the
  // deny-write locks are taken first, without waiting, as DOS's file
  // sharing refuses to delete a file that is open elsewhere; under them the
  // file must be empty and, when `made` is known, be that file. A writer
  // still waiting for the file then finds it gone (see Open) instead of
  // writing into a file that no name leads to.
  DosError DeleteMadeFile(const DiskPath& path, const FileId& made) override;
  // The file as the case-blind walk finds it, e.g. /bbs/bgfax/FAXIN.LOG
  // for C:\BBS\BGFAX\FAXIN.LOG; from the first name that is not there on,
  // the names as the path's spelling has them.
  Text HostPathOf(const DiskPath& path) override;
  // The system's own words for the errno (strerror), or "held by another
  // program" for a refused lock; nothing where the DOS message says it.
  Text HostReason(const DosError& error) override;

 private:
  // Finds and opens the file, without any lock.
  DosError OpenDescriptor(const DiskPath& path, Access access, int* fd);
  // DeleteMadeFile's removal.
  DosError Unlink(const DiskPath& path, const FileId& made);

  // Files open for reading and where each ended at its open.
  struct ReadLimit {
    int fd = -1;
    int64_t end = 0;
    int64_t at = 0;  // the position, as the reads and seeks moved it
  };
  void NoteReadLimit(int fd, int64_t end);
  // The host files the last opens found, for HostPathOf: the log's and
  // the Lastuser file's.
  struct Opened {
    Text dos, spelled;
    std::string host;
  };
  static constexpr int kOpenedKept = 2;
  void NoteOpened(const DiskPath& path, const std::string& host);
  Opened opened_[kOpenedKept];
  int next_opened_ = 0;
  ReadLimit* LimitOf(int fd);
  ReadLimit limits_[4];

  char* block_ = nullptr;
  // The signals that would end the run were taken for a file this disk
  // made (fatal_signals.h), and are given back with it.
  bool took_signals_ = false;
  static inline SteadyRetryClock own_clock_;
  SharingRetry retry_;
};

// The working directory in DOS form: without the leading "/", with "\"
// between the names ("" at the root). Empty optional when it cannot be
// had (it was removed, say).
std::optional<Text> DosFormOfWorkingDirectory();

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_POSIX_DISK_H_
