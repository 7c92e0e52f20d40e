// The Disk of the DOS backend: the INT 21h file services themselves. A
// failing call is described by its error code, the extended error of
// function 59h (DOS 3.0 and later) and, when the critical-error handler
// was called during it, the critical-error code and the device kind.
#ifndef TROVANE_PLATFORM_DOS_DOS_DISK_H_
#define TROVANE_PLATFORM_DOS_DOS_DISK_H_

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_calls.h"
#include "platform/platform.h"

namespace trovane::dos {

// The fax log's read buffer: small, as all data shares one 64 KiB segment.
inline constexpr size_t kDosBlockSize = 4096;

class DosDisk : public Disk {
 public:
  DosDisk(CriticalErrorHandler& critical, DosVersion version)
      : critical_(critical), version_(version) {}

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
  // INT 21h 68h from DOS 3.30 on; before it, a duplicate of the handle is
  // closed, which writes the file's buffers and directory entry out.
  DosError Commit(Handle handle) override;
  DosError Close(Handle handle) override;
  // Device failures during the flush are ignored (the handler answers
  // "ignore" meanwhile), as nothing is reported for it.
  void FlushBuffers() override;
  // DOS answered 02h to the open, so the directory is there; whether it
  // has a free entry only a creation can tell.
  DosError CheckNewFile(const DiskPath& path) override {
    (void)path;
    return {};
  }
  // INT 21h 4300h: the attributes' read-only and directory bits. A
  // write-protected disk or another program's sharing mode shows only at
  // the open.
  DosError CheckWriteAccess(const DiskPath& path) override;
  // DOS has no roots but its drives.
  size_t NetworkRoot(const Text& path) override {
    (void)path;
    return 0;
  }
  // INT 21h 36h: the drive's free clusters and their size. A new file's
  // directory entry is not counted: whether its directory has a free one,
  // or must grow by a cluster, only the creation finds out.
  DosError CheckRoom(const DiskPath& path, int64_t file_size, int64_t bytes,
                     bool new_file) override;
  // DOS has no file ids and deletes no open file. With SHARE loaded, the
  // file is opened deny-all (refused while any other program has it open)
  // and its size looked at; it is closed and deleted (refused if anyone
  // opened it in between) only when it is empty. What DOS cannot close is
  // the moment between that close and the delete.
  DosError DeleteMadeFile(const DiskPath& path, const FileId& made) override;
  // DOS has no file ids.
  FileId IdOf(Handle handle) override {
    (void)handle;
    return {};
  }
  // DOS paths are the host's own; its names are case-blind.
  Text HostPathOf(const DiskPath& path) override { return path.dos; }
  // DOS's own words are the program's messages.
  Text HostReason(const DosError& error) override {
    (void)error;
    return Text();
  }
  BlockBuffer ReadBlock() override {
    return BlockBuffer{block_, sizeof block_};
  }

 private:
  // INT 21h 41h, for DeleteMadeFile. With SHARE loaded, a file open
  // anywhere is refused as a sharing violation.
  DosError Delete(const Text& path);
  // Runs one INT 21h call and tells how it went.
  DosError Call(Registers& r);
  // A read (3Fh) or write (40h) of any length, in calls DOS can take.
  DosError Transfer(uint16_t function, Handle handle, const char* buffer,
                    size_t n, size_t* moved);

  CriticalErrorHandler& critical_;
  DosVersion version_;
  char block_[kDosBlockSize];
};

}  // namespace trovane::dos

#endif  // TROVANE_PLATFORM_DOS_DOS_DISK_H_
