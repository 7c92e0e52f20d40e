#include "platform/win32/win32_disk.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/pc/disk_room.h"
#include "platform/pc/network_root.h"
#include "platform/win32/win_dos_path.h"
#include "platform/win32/win_error_map.h"
#include "platform/win32/win_text.h"
#include "platform/win32/windows_api.h"

namespace trovane::win32 {
namespace {

constexpr int kDriveC = 2;

DosError LastError() {
  return DosErrorFromWin32(GetLastError());
}

DosError InvalidHandle() {
  return DosErrorFromWin32(kWinInvalidHandle);
}

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The open mode's access bits as Win32 access rights.
DWORD DesiredAccess(Access access) {
  switch (access) {
    case Access::kRead: return GENERIC_READ;
    case Access::kWrite: return GENERIC_WRITE;
    case Access::kReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// The open mode's sharing bits as what others may still do. Compatibility
// mode lets others read and write, as it did between programs that all used
// it; deny-write (the Lastuser file) lets them read only.
DWORD ShareMode(Sharing sharing) {
  switch (sharing) {
    case Sharing::kCompatibility:
    case Sharing::kDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case Sharing::kDenyAll: return 0;
    case Sharing::kDenyWrite: return FILE_SHARE_READ;
    case Sharing::kDenyRead: return FILE_SHARE_WRITE;
  }
  return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

DWORD MoveMethod(SeekFrom from) {
  switch (from) {
    case SeekFrom::kStart: return FILE_BEGIN;
    case SeekFrom::kCurrent: return FILE_CURRENT;
    case SeekFrom::kEnd: return FILE_END;
  }
  return FILE_BEGIN;
}

// "X:\" of a drive number.
std::u16string DriveRoot(int drive) {
  std::u16string root = u"A:\\";
  root[0] = static_cast<char16_t>(u'A' + drive);
  return root;
}

std::u16string FullPathOf(const std::u16string& name) {
  DWORD size = GetFullPathNameW(Wide(name), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(Wide(name), size, full.data(), nullptr);
  full.resize(size);
  return std::u16string(full.begin(), full.end());
}

std::u16string CurrentDirectoryOfProcess() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring dir(size, L'\0');
  size = GetCurrentDirectoryW(size, dir.data());
  dir.resize(size);
  return std::u16string(dir.begin(), dir.end());
}

// Opens that keep others from something: the ones that take turns with
// other programs, and so wait for them.
bool Denies(Sharing sharing) {
  return sharing == Sharing::kDenyWrite || sharing == Sharing::kDenyAll ||
         sharing == Sharing::kDenyRead;
}

}  // namespace

Win32Disk::~Win32Disk() {
  for (OpenFile& file : files_) {
    if (file.handle != nullptr) CloseHandle(file.handle);
  }
  if (block_ != nullptr) VirtualFree(block_, 0, MEM_RELEASE);
}

BlockBuffer Win32Disk::ReadBlock() {
  if (block_ == nullptr) {
    // Pages of their own: page-aligned, and given back whole.
    void* pages = VirtualAlloc(nullptr, kHostBlockSize,
                               MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pages == nullptr) return {};
    block_ = static_cast<char*>(pages);
  }
  return {block_, kHostBlockSize};
}

int Win32Disk::CurrentDrive() {
  // A process whose current directory is a network path (\\server\share)
  // has no current drive; C: stands in, as the system drive of Windows.
  return DriveOfWindowsPath(CurrentDirectoryOfProcess()).value_or(kDriveC);
}

std::optional<Text> Win32Disk::CurrentDirectory(int drive) {
  if (drive < 0 || drive >= 26) return std::nullopt;
  std::u16string root = DriveRoot(drive);
  UINT type = GetDriveTypeW(Wide(root));
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return std::nullopt;
  // "X:" alone resolves to that drive's current directory: the process's
  // own for the current drive, the one cmd.exe keeps in the "=X:" variable
  // for any other, or its root.
  std::u16string full = FullPathOf(root.substr(0, 2));
  return DosDirectoryFromWindows(full);
}

DosError Win32Disk::Open(const DiskPath& at, Access access, Sharing sharing,
                         Handle* handle) {
  const Text& path = at.dos;
  // The log's open lets everyone in and is answered at once.
  if (!Denies(sharing)) return OpenOnce(path, access, sharing, handle);
  retry_.Begin();
  DosError error;
  do {
    error = OpenOnce(path, access, sharing, handle);
  } while (retry_.Again(error));
  return error;
}

DosError Win32Disk::OpenOnce(const Text& path, Access access, Sharing sharing,
                             Handle* handle) {
  std::optional<std::u16string> name = WindowsPathFromDos(path);
  if (!name) return DosErrorFromWin32(kWinPathNotFound);
  HANDLE native =
      CreateFileW(Wide(*name), DesiredAccess(access), ShareMode(sharing),
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native == INVALID_HANDLE_VALUE) return LastError();
  // Windows refuses a directory opened as a file, and a read-only file
  // opened for writing, with access denied, as DOS did. Wine lets such opens
  // through in places (for root, the read-only attribute is only a missing
  // write permission), so both are checked here as well.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(native, &info)) {
    bool directory = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
                     access != Access::kRead;
    if (directory || read_only) {
      CloseHandle(native);
      return DosErrorFromWin32(kWinAccessDenied);
    }
  }
  if (access == Access::kRead && GetFileType(native) != FILE_TYPE_DISK) {
    // A device (NUL, CON, a COM port) or a pipe read as a file: one that
    // may never end or never answer. Refused as DOS refuses what it cannot
    // open as a file.
    CloseHandle(native);
    return DosErrorFromWin32(kWinAccessDenied);
  }
  *handle = Adopt(native, access != Access::kRead);
  LARGE_INTEGER size;
  if (access == Access::kRead && GetFileSizeEx(native, &size)) {
    // Read up to the size at the open: a log another program keeps
    // writing to is not read forever.
    SlotOf(*handle)->end = size.QuadPart;
  }
  return {};
}

DosError Win32Disk::CreateNew(const DiskPath& at, Handle* handle) {
  const Text& path = at.dos;
  std::optional<std::u16string> name = WindowsPathFromDos(path);
  if (!name) return DosErrorFromWin32(kWinPathNotFound);
  // Function 5Bh opens the new file for reading and writing in
  // compatibility mode.
  HANDLE native = CreateFileW(Wide(*name), GENERIC_READ | GENERIC_WRITE,
                              ShareMode(Sharing::kCompatibility), nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (IsDiskFull(code)) return DosErrorForFullDiskOnCreate();
    return DosErrorFromWin32(code);
  }
  *handle = Adopt(native, true);
  return {};
}

DosError Win32Disk::CheckNewFile(const DiskPath& at) {
  const Text& path = at.dos;
  std::optional<std::u16string> name = WindowsPathFromDos(path);
  if (!name) return DosErrorFromWin32(kWinPathNotFound);
  const size_t slash = name->find_last_of(u"\\/");
  if (slash == std::u16string::npos) return {};
  std::u16string directory = name->substr(0, slash);
  // A drive's root keeps its backslash ("C:\"), as a share's does.
  if ((directory.size() == 2 && directory[1] == u':') ||
      slash == NetworkRootLength(path)) {
    directory += u'\\';
  }
  DWORD attributes = GetFileAttributesW(Wide(directory));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return DosErrorFromWin32(kWinPathNotFound);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return DosErrorFromWin32(kWinPathNotFound);
  }
  return {};
}

DosError Win32Disk::CheckRoom(const DiskPath& at, int64_t file_size,
                              int64_t bytes, bool new_file) {
  (void)new_file;
  if (bytes <= 0) return {};
  std::optional<std::u16string> name = WindowsPathFromDos(at.dos);
  if (!name) return {};
  // The root of the volume the file is on ("C:\", "\\server\share\"), which
  // GetDiskFreeSpaceW asks for.
  std::wstring root(name->size() + 2, L'\0');
  if (!GetVolumePathNameW(Wide(*name), root.data(), DWORD(root.size()))) {
    return {};
  }
  DWORD sectors = 0, sector_bytes = 0, free_clusters = 0, clusters = 0;
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceW(root.c_str(), &sectors, &sector_bytes, &free_clusters,
                         &clusters) ||
      !GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
    return {};
  }
  const uint64_t cluster = uint64_t(sectors) * sector_bytes;
  const uint64_t need = ClustersBeyond<uint64_t>(file_size, bytes, cluster);
  if (need * cluster <= available.QuadPart) return {};
  return NoRoom(ERROR_DISK_FULL);
}

size_t Win32Disk::NetworkRoot(const Text& path) {
  return NetworkRootLength(path);
}

DosError Win32Disk::CheckWriteAccess(const DiskPath& at) {
  const Text& path = at.dos;
  std::optional<std::u16string> name = WindowsPathFromDos(path);
  if (!name) return DosErrorFromWin32(kWinPathNotFound);
  // The attributes an open for writing is refused for: the read-only bit,
  // and a directory, which no open takes as a file.
  DWORD attributes = GetFileAttributesW(Wide(*name));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return DosErrorFromWin32(GetLastError());
  }
  if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
      0) {
    return DosErrorFromWin32(kWinAccessDenied);
  }
  return {};
}

DosError Win32Disk::Read(Handle handle, char* buffer, size_t n, size_t* got) {
  *got = 0;
  HANDLE native = Native(handle);
  if (native == nullptr) return InvalidHandle();
  OpenFile* file = SlotOf(handle);
  if (file->end >= 0) {
    n = static_cast<size_t>(
        std::clamp<int64_t>(file->end - file->at, 0, static_cast<int64_t>(n)));
    if (n == 0) return {};
  }
  DWORD want = static_cast<DWORD>(
      std::min<size_t>(n, std::numeric_limits<DWORD>::max()));
  DWORD read = 0;
  if (!ReadFile(native, buffer, want, &read, nullptr)) {
    DWORD code = GetLastError();
    // A pipe whose writer has gone is at its end, not broken.
    if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) {
      return DosErrorFromWin32(code);
    }
  }
  file->at += read;
  *got = read;
  return {};
}

DosError Win32Disk::Write(Handle handle, const char* buffer, size_t n,
                          size_t* written) {
  *written = 0;
  HANDLE native = Native(handle);
  if (native == nullptr) return InvalidHandle();
  DWORD want = static_cast<DWORD>(
      std::min<size_t>(n, std::numeric_limits<DWORD>::max()));
  DWORD done = 0;
  if (!WriteFile(native, buffer, want, &done, nullptr)) {
    DWORD code = GetLastError();
    // A full disk is a short count, as DOS reports it; what was written
    // stays counted.
    if (!IsDiskFull(code)) return DosErrorFromWin32(code);
  }
  *written = done;
  return {};
}

DosError Win32Disk::Seek(Handle handle, int64_t offset, SeekFrom from,
                         int64_t* position) {
  HANDLE native = Native(handle);
  if (native == nullptr) return InvalidHandle();
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER moved;
  if (!SetFilePointerEx(native, distance, &moved, MoveMethod(from))) {
    return LastError();
  }
  if (position != nullptr) *position = moved.QuadPart;
  SlotOf(handle)->at = moved.QuadPart;
  return {};
}

DosError Win32Disk::Truncate(Handle handle) {
  HANDLE native = Native(handle);
  if (native == nullptr) return InvalidHandle();
  if (!SetEndOfFile(native)) return LastError();
  return {};
}

DosError Win32Disk::Commit(Handle handle) {
  HANDLE native = Native(handle);
  if (native == nullptr) return InvalidHandle();
  if (!FlushFileBuffers(native)) return LastError();
  return {};
}

DosError Win32Disk::Close(Handle handle) {
  HANDLE native = Native(handle);
  if (native == nullptr) return InvalidHandle();
  // The number is free again whatever CloseHandle says: a handle whose
  // close failed is not the program's any more.
  files_[handle - kFirstHandle] = OpenFile{};
  if (!CloseHandle(native)) return LastError();
  return {};
}

namespace {

FileId IdOfInformation(const BY_HANDLE_FILE_INFORMATION& info) {
  FileId id;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.known = true;
  return id;
}

}  // namespace

FileId Win32Disk::IdOf(Handle handle) {
  HANDLE native = Native(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (native == nullptr || !GetFileInformationByHandle(native, &info)) {
    return {};
  }
  return IdOfInformation(info);
}

DosError Win32Disk::DeleteMadeFile(const DiskPath& at, const FileId& made) {
  const Text& path = at.dos;
  std::optional<std::u16string> name = WindowsPathFromDos(path);
  if (!name) return DosErrorFromWin32(kWinPathNotFound);
  // No sharing: while another program has the file open this open is
  // refused, and while it is held no one else can open it.
  HANDLE native =
      CreateFileW(Wide(*name), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (native == INVALID_HANDLE_VALUE) return LastError();
  DosError error;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(native, &info)) {
    error = LastError();
  } else if ((info.dwFileAttributes &
              (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ||
             info.nFileSizeLow != 0 || info.nFileSizeHigh != 0 ||
             (made.known && !(IdOfInformation(info) == made))) {
    // Read-only or a directory (DOS deletes neither), or another program's
    // bytes or file: kept.
    error = DosErrorFromWin32(kWinAccessDenied);
  } else {
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(native, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
      error = LastError();
    }
  }
  // The file goes when this, its only handle, is closed.
  CloseHandle(native);
  return error;
}

void Win32Disk::FlushBuffers() {
  // DOS flushed all of its buffers; ours are the files we write.
  for (const OpenFile& file : files_) {
    if (file.handle != nullptr && file.writable) FlushFileBuffers(file.handle);
  }
}

Handle Win32Disk::Adopt(void* native, bool writable) {
  auto free = std::find_if(files_.begin(), files_.end(), [](const OpenFile& f) {
    return f.handle == nullptr;
  });
  if (free == files_.end()) free = files_.insert(files_.end(), OpenFile{});
  free->handle = native;
  free->writable = writable;
  return kFirstHandle + static_cast<Handle>(free - files_.begin());
}

Win32Disk::OpenFile* Win32Disk::SlotOf(Handle handle) {
  if (Native(handle) == nullptr) return nullptr;
  return &files_[static_cast<size_t>(handle - kFirstHandle)];
}

void* Win32Disk::Native(Handle handle) const {
  if (handle < kFirstHandle) return nullptr;
  size_t index = static_cast<size_t>(handle - kFirstHandle);
  if (index >= files_.size()) return nullptr;
  return files_[index].handle;
}

Text Win32Disk::HostReason(const DosError& error) {
  // File not found, path not found, access denied: the system says no more
  // than the DOS message does.
  if (error.host == 0 || error.host == kWinFileNotFound ||
      error.host == kWinPathNotFound || error.host == kWinAccessDenied) {
    return Text();
  }
  wchar_t words[256];
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error.host, 0, words, sizeof words / sizeof words[0], nullptr);
  // One line, without the full stop and line end the messages close with.
  while (length > 0 &&
         (words[length - 1] == L'\r' || words[length - 1] == L'\n' ||
          words[length - 1] == L' ' || words[length - 1] == L'.')) {
    --length;
  }
  std::u16string text(words, words + length);
  return Cp437FromUtf16(text);
}

}  // namespace trovane::win32
