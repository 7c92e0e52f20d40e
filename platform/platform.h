// The seam between Trovane and the machine.
//
// Trovane was written against MS-DOS, the video BIOS and the keyboard BIOS.
// These interfaces answer in exactly those terms (DOS error codes, DOS paths,
// character/attribute cells, BIOS key codes), so every rule of the program is
// written once above the seam and tested with the fakes in tests/support.
// Each backend (every folder under platform/ but pc/, which they share:
// posix, win32, dos) translates its native services and errors into these
// terms; nothing above the seam sees errno or GetLastError.
#ifndef TROVANE_PLATFORM_PLATFORM_H_
#define TROVANE_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"

namespace trovane {

// What a failing DOS service reports. A default-constructed value is success.
struct DosError {
  // DOS error code as returned with carry set: 02h file not found,
  // 03h path not found, 04h too many open files, 05h access denied,
  // 50h file exists. 0 when the call succeeded.
  uint8_t code = 0;
  // Extended error (INT 21h function 59h): 20h sharing violation,
  // 21h lock violation, 52h directory entry cannot be made. 0 when the
  // platform has nothing more specific than `code`.
  uint8_t extended = 0;
  // Critical-error code (INT 24h, low byte of DI) when the failure was
  // reported at device level: 00h write-protected, 01h unknown unit,
  // 02h not ready, 07h unknown media, 09h out of paper, 0Ah write fault,
  // 0Bh read fault, 0Ch general failure. -1 when not device level.
  int critical = -1;
  // For a device-level failure: it struck a character device (the device
  // attribute word's bit 15), not a disk.
  bool character_device = false;
  // The host's own number for the failure, for its own words on standard
  // error (Disk::HostReason): errno on POSIX, the Win32 error code on
  // Windows; 0 when there is none (DOS, or a failure of the backend's own).
  uint32_t host = 0;

  bool ok() const { return code == 0 && critical < 0; }
};

// The DOS error codes (INT 21h with carry set, and the extended errors of
// function 59h) that the program and its backends speak of. Every backend
// and rule names them from here.
inline constexpr uint8_t kDosInvalidFunction = 0x01;
inline constexpr uint8_t kDosFileNotFound = 0x02;
inline constexpr uint8_t kDosPathNotFound = 0x03;
inline constexpr uint8_t kDosTooManyOpenFiles = 0x04;
inline constexpr uint8_t kDosAccessDenied = 0x05;
inline constexpr uint8_t kDosInvalidHandle = 0x06;
inline constexpr uint8_t kDosInsufficientMemory = 0x08;
inline constexpr uint8_t kDosInvalidDrive = 0x0F;
inline constexpr uint8_t kDosSeekError = 0x19;
// Extended error 1Ah: unknown media type (13h + the critical code 07h).
inline constexpr uint8_t kDosUnknownMedia = 0x1A;
inline constexpr uint8_t kDosGeneralFailure = 0x1F;
inline constexpr uint8_t kDosSharingViolation = 0x20;
inline constexpr uint8_t kDosLockViolation = 0x21;
// DOS 4 extended error 27h: insufficient disk space.
inline constexpr uint8_t kDosInsufficientDiskSpace = 0x27;
inline constexpr uint8_t kDosFileExists = 0x50;
inline constexpr uint8_t kDosCannotMakeDirEntry = 0x52;
// Code a DOS call returns when its critical error was answered with "fail".
inline constexpr uint8_t kDosFailOnInt24 = 0x53;

// The INT 24h critical-error codes (low byte of DI), for DosError::critical.
inline constexpr int kCriticalWriteProtected = 0x00;
inline constexpr int kCriticalUnknownUnit = 0x01;
inline constexpr int kCriticalNotReady = 0x02;
inline constexpr int kCriticalUnknownMedia = 0x07;
inline constexpr int kCriticalOutOfPaper = 0x09;
inline constexpr int kCriticalWriteFault = 0x0A;
inline constexpr int kCriticalReadFault = 0x0B;
inline constexpr int kCriticalGeneralFailure = 0x0C;

// The one sharing check: the extended error names another holder of the
// file, a sharing violation (20h) or a lock violation (21h).
inline bool IsSharingRefusal(const DosError& error) {
  return error.extended == kDosSharingViolation ||
         error.extended == kDosLockViolation;
}

struct DosVersion {
  uint8_t major = 5;
  uint8_t minor = 0;
  // major * 256 + minor, as DOS compares versions.
  int Packed() const { return major * 256 + minor; }
};

// A day of the calendar, as DOS gives today's (INT 21h AH=2Ah): the year,
// the month 1-12 and the day of the month 1-31.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// A rule of a date, such as the year a record gives a fax that came in on
// the day `text` names: a number that never goes down as the days go on.
using DateRule = int (*)(const Text& text, const CalendarDate& date);

// INT 21h, AH=3Dh: access bits 0-2 and sharing bits 4-6 of the open mode.
enum class Access : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class Sharing : uint8_t {
  kCompatibility = 0,
  kDenyAll = 1,
  kDenyWrite = 2,
  kDenyRead = 3,
  kDenyNone = 4
};
enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

using Handle = int;

// Which file a handle holds, as the host tells its files apart: device and
// inode on POSIX, volume serial number and file index on Windows. `known` is
// false where the host has no such number (DOS).
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool known = false;
  bool operator==(const FileId&) const = default;
};

// The value of the first of `entries` ("NAME=value", in order) that spells
// `name` exactly, byte for byte and in the same case, followed by "=":
// every byte after the "=", unchanged. Empty when none does. An empty
// entry ends the environment block, as on DOS, so entries behind it are
// never seen.
template <class Entries>
Text EnvironmentValue(const Entries& entries, std::string_view name) {
  for (const std::string_view entry : entries) {
    if (entry.empty()) break;
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=') {
      return Text(entry.substr(name.size() + 1));
    }
  }
  return Text();
}

// Process-level DOS services: the PSP, version, date, Ctrl-Break state and
// the standard handles.
class System {
 public:
  virtual ~System() = default;
  // The raw command tail: the bytes after the PSP's count byte, closed by
  // CR (0Dh); at most 127 bytes including the CR.
  virtual Text CommandTail() = 0;
  // The environment block as its raw "NAME=value" entries, in order.
  virtual std::vector<Text> Environment() = 0;
  // The value of one variable of that block (EnvironmentValue): a host
  // that has its block at hand looks in it without copying it.
  virtual Text Variable(std::string_view name) {
    return EnvironmentValue(Environment(), name);
  }
  // INT 21h AH=30h.
  virtual DosVersion Version() = 0;
  // Today's local date (INT 21h AH=2Ah; years 1980-2099 on DOS).
  virtual CalendarDate Today() = 0;
  // What `rule` answers for `text` on today's local date. A host that must
  // read its time zone's file to tell the day (POSIX) asks the rule first
  // for the earliest and the latest day that today is in one zone or
  // another: where both give one answer, every day between gives it too,
  // and the zone is not read.
  virtual int ByToday(DateRule rule, const Text& text) {
    return rule(text, Today());
  }
  // Extended Ctrl-Break checking (INT 21h AH=33h).
  virtual bool BreakChecking() = 0;
  virtual void SetBreakChecking(bool on) = 0;
  // The device-error interception (INT 24h handler) on or off.
  virtual void InterceptDeviceErrors(bool on) = 0;
  // Device information of handles 0 and 1 (IOCTL 4400h): a character
  // device marked as console input / console output.
  virtual bool StdinIsConsole() = 0;
  virtual bool StdoutIsConsole() = 0;
  // Bytes to handle 1 when it is redirected, unchanged. Says what kept
  // them from arriving: ok() when all were taken; a short count (a full
  // disk, a file-size limit) as kDosInsufficientDiskSpace, both in `code`
  // and `extended`; any other failure as a failing write of a file says
  // it. What was not taken is lost.
  virtual DosError WriteStdout(const char* bytes, size_t n) = 0;
  // Next byte of handle 0 when it is redirected; -1 at its end.
  virtual int ReadStdin() = 0;
  // The short pause before the failure report's key wait.
  virtual void ShortPause() = 0;

  // How a line of text ends on the host's terminals and in its text files:
  // CR LF on DOS and Windows; LF on POSIX, whose terminal driver adds the
  // CR itself.
  virtual const char* HostLineEnd() = 0;
  // Whether handle 2 is the terminal that shows the screen. Not so when it
  // is a file, a pipe, another terminal, or when no terminal shows the
  // screen at all: what goes there then reaches a log or a person that the
  // screen does not. On DOS handle 2 is the screen while it is the console
  // device, as COMMAND.COM leaves it.
  virtual bool StderrIsScreen() = 0;
  // DOS character output (INT 21h function 06h), byte by byte: what the
  // failure report and its key prompt go through on DOS, so that they
  // reach whatever DOS's console output reaches (CTTY, a remote console, a
  // program hooking INT 21h), wherever handle 1 leads. Hosts without it
  // say no (and CharacterOutput is then never called), and the console
  // puts the bytes out itself.
  virtual bool HasCharacterOutput() = 0;
  virtual void CharacterOutput(const char* bytes, size_t n) = 0;
  // Code page 437 text as the host's text files and pipes hold it: the
  // locale's encoding on POSIX (UTF-8, or ASCII stand-ins elsewhere); the
  // bytes themselves on DOS and Windows.
  virtual Text HostText(const Text& cp437) = 0;
  // Bytes to handle 2, unchanged; what it does not take is lost.
  virtual void WriteStderr(const char* bytes, size_t n) = 0;
  // Holds off, from HoldSignals to LetSignalsIn, every signal of the host
  // that could end or interrupt the run: what lies between the two (the
  // record's write, its commit, the put-back of a write that failed) is
  // done whole, and a signal that came meanwhile acts once the file is
  // consistent again. The calls nest; the last LetSignalsIn lets them in.
  // A host with no such signals does nothing.
  virtual void HoldSignals() = 0;
  virtual void LetSignalsIn() = 0;
  // From now on a reader that closes standard output (the end of a pipe,
  // `| head`) ends the run as it ends any filter: SIGPIPE as the process
  // inherited it, on POSIX. Until this is called the run goes on and its
  // writes fail, so that a transfer always gets to its end once its
  // record is in. Hosts that end no run so (DOS, Windows) do nothing.
  virtual void EndRunOnClosedOutput() = 0;
};

// The buffer a file is read through in blocks (the fax log's): memory the
// backend owns, `size` bytes at `data`. Its size is the backend's choice:
// large where memory is plenty, so that the system's reads cost little
// beside the splitting; a few KiB on a small machine. Size 0: there was no
// memory for it.
struct BlockBuffer {
  char* data = nullptr;
  size_t size = 0;
};

// What the hosted backends give: 256 KiB, page-aligned (a read into a
// buffer a few bytes off a cache-line boundary runs several times slower
// on some processors).
inline constexpr size_t kHostBlockSize = 256 * 1024;

// A path as the disk takes it: the prepared DOS path ("C:\BBS\MCMAIL1.INH":
// upper case, with drive, from the root, "." and ".." resolved), and the
// same path as its source spelled the names ("C:\bbs\MCMAIL1.INH"), which
// a host whose names are case-exact looks up first and names in its
// messages; where names are case-blind (DOS, Windows) `dos` is all there
// is to it. The spelling travels with the path on every call, so no call
// depends on what an earlier one was told. Given as a DOS path alone, the
// path is spelled as that path.
struct DiskPath {
  DiskPath() = default;
  DiskPath(const Text& path) : dos(path) {}
  DiskPath(const char* path) : dos(path) {}
  DiskPath(Text path, Text spelling)
      : dos(std::move(path)), spelled(std::move(spelling)) {}
  // The spelling, or the DOS path where there is none.
  const Text& Spelled() const { return spelled.empty() ? dos : spelled; }

  Text dos;
  Text spelled;  // the same length as `dos`; empty: spelled as `dos`
};

// File services, on prepared paths (DiskPath).
class Disk {
 public:
  virtual ~Disk() = default;
  // Current drive, 0 = A:, 2 = C: (INT 21h AH=19h).
  virtual int CurrentDrive() = 0;
  // Current directory of a drive (INT 21h AH=47h) without drive and
  // leading backslash ("" at the root); nullopt when there is no such drive.
  virtual std::optional<Text> CurrentDirectory(int drive) = 0;
  // How many bytes of a path as given (a variable's value) are a root of
  // the host's own that is no DOS drive, which the path preparation keeps
  // as the path's root in place of a drive and its current directory: on
  // Windows a network share ("\\server\share") or a path Windows hands on
  // as it stands ("\\?\C:", "\\?\UNC\server\share"; see
  // platform/pc/network_root.h). 0 for any other path, and on hosts
  // without such roots (DOS, where "\\" is an empty name, and POSIX).
  virtual size_t NetworkRoot(const Text& path) = 0;
  // INT 21h AH=3Dh.
  virtual DosError Open(const DiskPath& path, Access access, Sharing sharing,
                        Handle* handle) = 0;
  // Creates a new empty file with normal attributes, failing with 50h when
  // one exists (INT 21h AH=5Bh): a file made by another process in the
  // meantime is never truncated.
  virtual DosError CreateNew(const DiskPath& path, Handle* handle) = 0;
  // INT 21h AH=3Fh / 40h; a short count is not an error.
  virtual DosError Read(Handle handle, char* buffer, size_t n, size_t* got) = 0;
  virtual DosError Write(Handle handle, const char* buffer, size_t n,
                         size_t* written) = 0;
  // INT 21h AH=42h.
  virtual DosError Seek(Handle handle, int64_t offset, SeekFrom from,
                        int64_t* position) = 0;
  // Cuts the file at its current position (a write of 0 bytes on DOS).
  virtual DosError Truncate(Handle handle) = 0;
  // Writes the file's data through to the disk (INT 21h AH=68h).
  virtual DosError Commit(Handle handle) = 0;
  // INT 21h AH=3Eh.
  virtual DosError Close(Handle handle) = 0;
  // Flushes the system's disk buffers (INT 21h AH=0Dh); failures ignored.
  virtual void FlushBuffers() = 0;
  // The block buffer for reading a file: the same buffer on every call, for
  // as long as the Disk lives. Only one file is read through it at a time.
  virtual BlockBuffer ReadBlock() = 0;
  // What CreateNew would meet for the missing file `path`, found without
  // making or changing anything: 03h when its directory is missing, 05h
  // when the directory takes no new file (no write permission, say), a
  // device-level failure for a write-protected disk; ok() where a creation
  // would be tried, and where the host counts them, 05h with 52h when no
  // directory entry (inode) is left for it, as the creation on a full disk
  // meets it. What only the creation itself can tell (a full directory on
  // DOS) is not known before.
  virtual DosError CheckNewFile(const DiskPath& path) = 0;
  // What an open of the existing file `path` for writing would meet,
  // found without opening it (nothing is written, no write is announced
  // to anyone watching the file): ok() when writing would be allowed,
  // 02h or 03h when the file or its directory is missing, 05h for a
  // read-only file or a directory, a device-level failure for a
  // write-protected disk, as Open would report each. A lock or sharing
  // mode another program holds is not known before the open itself.
  virtual DosError CheckWriteAccess(const DiskPath& path) = 0;
  // Whether `bytes` more bytes fit at the end of the file `path`, which
  // holds `file_size` bytes (0 for a `new_file`, one a creation would
  // make), found without writing: the clusters (or blocks) the bytes need
  // beyond the file's last one, against the free ones of its disk (INT 21h
  // function 36h, statvfs, GetDiskFreeSpace), and the host's limit on a
  // file's size (RLIMIT_FSIZE) where it has one. Bytes that fit in the
  // unused end of the last cluster need none. ok() when they fit, or the
  // host cannot tell; else what the write would meet, a short count: as
  // kDosInsufficientDiskSpace in `code` and `extended`. (A new file's
  // directory entry is CheckNewFile's question.)
  virtual DosError CheckRoom(const DiskPath& path, int64_t file_size,
                             int64_t bytes, bool new_file) = 0;
  // The file open on `handle`; unknown ({}) where the host cannot tell.
  virtual FileId IdOf(Handle handle) = 0;
  // Removes the file this run made at `path` (the file `made`, when its id
  // is known), but only when, held by this call alone with no sharing, it
  // is still empty and still that file: any other program that found the
  // file meanwhile may have put its own bytes in it. The file is not open
  // in this program. Anything but its removal (a file kept as it is
  // included) is a failure, which the caller ignores.
  virtual DosError DeleteMadeFile(const DiskPath& path, const FileId& made) = 0;
  // The host's own name for a prepared path, for a message that names the
  // file: the DOS path itself where DOS paths are the host's paths (DOS,
  // Windows). Never fails; what cannot be found is named as its source
  // spelled it.
  virtual Text HostPathOf(const DiskPath& path) = 0;
  // The host's own words for a failure, where they add something to the
  // DOS message ("Read-only file system", "held by another program");
  // empty where they do not, and on DOS, whose messages are the program's.
  virtual Text HostReason(const DosError& error) = 0;
};

// A character cell of the text screen.
struct Cell {
  uint8_t ch = 0x20;
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The colour text screen. Rows and columns are counted from 1.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual int Width() = 0;
  virtual int Height() = 0;
  virtual void Put(int row, int col, Cell cell) = 0;
  virtual Cell Get(int row, int col) = 0;
  // Rows top..bottom move up one row; the bottom one becomes spaces in
  // attr (INT 10h AH=06h, AL=1).
  virtual void ScrollUp(int top, int bottom, uint8_t attr) = 0;
  // Rows top..bottom become spaces in attr.
  virtual void Fill(int top, int bottom, uint8_t attr) = 0;
  // Hides the cursor, keeping the shape it had (INT 10h AH=01h).
  virtual void HideCursor() = 0;
  // Shows the cursor again in the shape it had at start.
  virtual void ShowCursor() = 0;
  // INT 10h AH=02h.
  virtual void PlaceCursor(int row, int col) = 0;
  virtual void Beep() = 0;
  // Makes what was drawn visible (a no-op where cells show at once).
  virtual void Present() = 0;
};

// A key as the keyboard BIOS gives it (INT 16h): character code and scan
// code. Keys without a character code have ch 00h.
struct BiosKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // INT 16h AH=01h: a key is waiting in the type-ahead.
  virtual bool KeyWaiting() = 0;
  // INT 16h AH=00h; called only after KeyWaiting said yes.
  virtual BiosKey TakeKey() = 0;
  // Empties the type-ahead.
  virtual void DiscardTypeAhead() = 0;
  // Waits for the next key, without echo.
  virtual BiosKey WaitKey() = 0;
};

// The machine as the program sees it.
struct Platform {
  System& system;
  Disk& disk;
  Screen& screen;
  Keyboard& keyboard;
};

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PLATFORM_H_
