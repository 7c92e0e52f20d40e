#include "platform/dos/dos_disk.h"

#include "platform/dos/dos_calls.h"
#include "platform/pc/disk_room.h"

namespace trovane::dos {
namespace {

// A prepared path is at most 129 bytes; one more for the NUL.
constexpr size_t kPathMax = 130;
// DOS moves at most 64 KiB less a little in one call.
constexpr size_t kChunk = 0xFE00;

struct AsciiZ {
  char bytes[kPathMax + 1];
  bool fits;
  explicit AsciiZ(const Text& path) : fits(path.size() < kPathMax) {
    size_t n = fits ? path.size() : 0;
    for (size_t i = 0; i < n; ++i) bytes[i] = path[i];
    bytes[n] = 0;
  }
};

}  // namespace

DosError DosDisk::Call(Registers& r) {
  critical_.Clear();
  Dos(r);
  DosError error;
  int critical = critical_.code();
  if (!r.carry && critical < 0) return error;
  error.code = r.carry ? static_cast<uint8_t>(r.ax) : 0;
  if (critical >= 0) {
    // DOS was left from the handler, whose first call read the extended
    // error.
    error.critical = critical;
    error.character_device = critical_.character_device();
    error.extended = critical_.extended();
  } else if (version_.major >= 3) {
    Registers extended;
    extended.ax = 0x5900;
    extended.bx = 0;
    Dos(extended);
    error.extended = static_cast<uint8_t>(extended.ax);
  }
  return error;
}

int DosDisk::CurrentDrive() {
  Registers r;
  r.ax = 0x1900;
  Dos(r);
  return r.al();
}

std::optional<Text> DosDisk::CurrentDirectory(int drive) {
  char buffer[65];
  Registers r;
  r.ax = 0x4700;
  r.dx = static_cast<uint16_t>(drive + 1);
  r.si = Near(buffer);
  Dos(r);
  if (r.carry) return std::nullopt;
  buffer[64] = 0;
  return Text(buffer);
}

DosError DosDisk::Open(const DiskPath& path, Access access, Sharing sharing,
                       Handle* handle) {
  AsciiZ name(path.dos);
  if (!name.fits) return DosError{kDosPathNotFound};
  Registers r;
  r.ax = static_cast<uint16_t>(0x3D00 | static_cast<uint8_t>(access) |
                               static_cast<uint8_t>(sharing) << 4);
  r.dx = Near(name.bytes);
  DosError error = Call(r);
  if (error.ok()) *handle = r.ax;
  return error;
}

DosError DosDisk::CheckWriteAccess(const DiskPath& path) {
  AsciiZ name(path.dos);
  if (!name.fits) return DosError{kDosPathNotFound};
  Registers r;
  r.ax = 0x4300;
  r.dx = Near(name.bytes);
  DosError error = Call(r);
  // Bit 0 read-only, bit 4 a directory: an open for writing is refused.
  if (error.ok() && (r.cx & 0x11) != 0) error.code = kDosAccessDenied;
  return error;
}

DosError DosDisk::CheckRoom(const DiskPath& path, int64_t file_size,
                            int64_t bytes, bool new_file) {
  (void)new_file;
  Registers r;
  r.ax = 0x3600;
  r.dx = static_cast<uint8_t>(path.dos[0] - 'A' + 1);
  Dos(r);
  // AX: sectors per cluster, FFFFh for a drive that is not there; BX: the
  // free clusters; CX: bytes per sector. What the question cannot tell,
  // the write will.
  const uint32_t cluster = uint32_t(r.ax) * r.cx;
  if (r.ax == 0xFFFF) return {};
  if (ClustersBeyond(uint32_t(file_size), uint32_t(bytes), cluster) <= r.bx) {
    return {};
  }
  return NoRoom();
}

DosError DosDisk::CreateNew(const DiskPath& path, Handle* handle) {
  AsciiZ name(path.dos);
  if (!name.fits) return DosError{kDosPathNotFound};
  Registers r;
  r.ax = 0x5B00;
  r.cx = 0;
  r.dx = Near(name.bytes);
  DosError error = Call(r);
  if (error.ok()) *handle = r.ax;
  return error;
}

// INT 21h AH=3Fh or 40h for `n` bytes at `buffer`, in calls of at most
// kChunk bytes; a call that moves fewer than it was asked ends the run of
// calls (the end of the file, or a full disk).
DosError DosDisk::Transfer(uint16_t function, Handle handle, const char* buffer,
                           size_t n, size_t* moved) {
  *moved = 0;
  while (n > 0) {
    Registers r;
    r.ax = function;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = static_cast<uint16_t>(n > kChunk ? kChunk : n);
    r.dx = Near(buffer + *moved);
    uint16_t asked = r.cx;
    DosError error = Call(r);
    if (!error.ok()) return error;
    *moved += r.ax;
    n -= r.ax;
    if (r.ax < asked) break;
  }
  return DosError{};
}

DosError DosDisk::Read(Handle handle, char* buffer, size_t n, size_t* got) {
  return Transfer(0x3F00, handle, buffer, n, got);
}

DosError DosDisk::Write(Handle handle, const char* buffer, size_t n,
                        size_t* written) {
  // A write of 0 bytes would cut the file: only Truncate does that, and
  // Transfer makes no call for 0 bytes.
  return Transfer(0x4000, handle, buffer, n, written);
}

DosError DosDisk::Seek(Handle handle, int64_t offset, SeekFrom from,
                       int64_t* position) {
  if (offset < INT32_MIN || offset > INT32_MAX) return DosError{kDosSeekError};
  auto distance = static_cast<uint32_t>(static_cast<int32_t>(offset));
  Registers r;
  r.ax = static_cast<uint16_t>(0x4200 | static_cast<uint8_t>(from));
  r.bx = static_cast<uint16_t>(handle);
  r.cx = static_cast<uint16_t>(distance >> 16);
  r.dx = static_cast<uint16_t>(distance);
  DosError error = Call(r);
  if (error.ok()) {
    *position = (static_cast<int64_t>(r.dx) << 16) | r.ax;
  }
  return error;
}

DosError DosDisk::Truncate(Handle handle) {
  Registers r;
  r.ax = 0x4000;
  r.bx = static_cast<uint16_t>(handle);
  r.cx = 0;
  r.dx = Near(block_);
  return Call(r);
}

DosError DosDisk::Commit(Handle handle) {
  if (version_.Packed() >= 0x031E) {
    Registers r;
    r.ax = 0x6800;
    r.bx = static_cast<uint16_t>(handle);
    DosError error = Call(r);
    // A DOS that does not know the call has nothing better to offer.
    if (error.code == kDosInvalidFunction && error.critical < 0) {
      return DosError{};
    }
    return error;
  }
  Registers duplicate;
  duplicate.ax = 0x4500;
  duplicate.bx = static_cast<uint16_t>(handle);
  DosError error = Call(duplicate);
  if (!error.ok()) return error;
  Registers close;
  close.ax = 0x3E00;
  close.bx = duplicate.ax;
  return Call(close);
}

DosError DosDisk::Close(Handle handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = static_cast<uint16_t>(handle);
  return Call(r);
}

DosError DosDisk::Delete(const Text& path) {
  AsciiZ name(path);
  if (!name.fits) return DosError{kDosPathNotFound};
  Registers r;
  r.ax = 0x4100;
  r.dx = Near(name.bytes);
  return Call(r);
}

DosError DosDisk::DeleteMadeFile(const DiskPath& path, const FileId& made) {
  (void)made;
  Handle handle = -1;
  DosError error = Open(path, Access::kReadWrite, Sharing::kDenyAll, &handle);
  if (!error.ok()) return error;
  int64_t size = -1;
  error = Seek(handle, 0, SeekFrom::kEnd, &size);
  Close(handle);
  if (!error.ok()) return error;
  if (size != 0) {
    // Another program's record is in it: kept.
    DosError kept;
    kept.code = kDosAccessDenied;
    return kept;
  }
  return Delete(path.dos);
}

void DosDisk::FlushBuffers() {
  critical_.FlushBuffers();
}

}  // namespace trovane::dos
