// In-memory stand-ins for the machine, for unit tests: a disk whose every
// operation can be made to fail with any DosError or to fall short, an
// 80x25 screen, a scripted keyboard and a system with any DOS version.
#ifndef TROVANE_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define TROVANE_TESTS_SUPPORT_FAKE_PLATFORM_H_

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/cell_grid.h"
#include "platform/platform.h"

namespace trovane::testing {

class FakeSystem : public System {
 public:
  Text tail = "\r";
  std::vector<Text> environment;
  DosVersion version{5, 0};
  // Today: the last day of the year, after every month and day of it.
  int year = 2026;
  int month = 12;
  int day = 31;
  bool break_checking = true;
  bool intercepting = false;
  bool stdin_console = true;
  bool stdout_console = true;
  Text stdout_bytes;  // everything written to standard output
  int stdout_writes = 0;
  Text stdin_bytes;  // what redirected standard input holds
  size_t stdin_position = 0;
  int pauses = 0;
  Text line_end = "\r\n";     // the host's, as HostLineEnd gives it
  bool stderr_screen = true;  // handle 2 is the screen's terminal
  Text stderr_bytes;          // everything written to standard error
  // The host's text encoding has no bytes beyond ASCII: HostText makes
  // each of them "?".
  bool ascii_host_text = false;
  int tail_reads = 0;  // calls of CommandTail
  // Standard output and error in the order written, as one file given as
  // both (2>&1) would hold them.
  Text both_bytes;

  Text CommandTail() override {
    ++tail_reads;
    return tail;
  }
  std::vector<Text> Environment() override { return environment; }
  DosVersion Version() override { return version; }
  int ByToday(DateRule rule, const Text& text) override {
    return rule(text, CalendarDate{year, month, day});
  }
  bool BreakChecking() override { return break_checking; }
  void SetBreakChecking(bool on) override { break_checking = on; }
  void InterceptDeviceErrors(bool on) override { intercepting = on; }
  bool StdinIsConsole() override { return stdin_console; }
  bool StdoutIsConsole() override { return stdout_console; }
  // Standard output takes at most this many bytes in all, then answers a
  // full disk; nullopt: all. `stdout_error`, when not ok(), fails every
  // write, nothing taken.
  std::optional<size_t> stdout_room;
  DosError stdout_error;
  DosError WriteStdout(const char* bytes, size_t n) override {
    ++stdout_writes;
    if (!stdout_error.ok()) return stdout_error;
    size_t take = n;
    if (stdout_room)
      take = std::min(
          n, *stdout_room - std::min(*stdout_room, stdout_bytes.size()));
    stdout_bytes.append(bytes, take);
    both_bytes.append(bytes, take);
    if (take < n) {
      return DosError{kDosInsufficientDiskSpace, kDosInsufficientDiskSpace};
    }
    return {};
  }
  // Set once EndRunOnClosedOutput was called.
  bool closed_output_ends_run = false;
  void EndRunOnClosedOutput() override { closed_output_ends_run = true; }
  int ReadStdin() override {
    if (stdin_position >= stdin_bytes.size()) return -1;
    return static_cast<unsigned char>(stdin_bytes[stdin_position++]);
  }
  void ShortPause() override { ++pauses; }
  // DOS character output: on when set, its bytes kept in order, and the
  // number of standard output's bytes written before them.
  bool character_output = false;
  Text character_bytes;
  size_t stdout_before_characters = 0;
  bool HasCharacterOutput() override { return character_output; }
  void CharacterOutput(const char* bytes, size_t n) override {
    if (character_bytes.empty()) stdout_before_characters = stdout_bytes.size();
    character_bytes.append(bytes, n);
  }
  const char* HostLineEnd() override { return line_end.c_str(); }
  bool StderrIsScreen() override { return stderr_screen; }
  Text HostText(const Text& cp437) override {
    Text text = cp437;
    if (ascii_host_text) {
      for (char& c : text) {
        if (static_cast<uint8_t>(c) >= 0x80) c = '?';
      }
    }
    return text;
  }
  void WriteStderr(const char* bytes, size_t n) override {
    stderr_bytes.append(bytes, n);
    both_bytes.append(bytes, n);
  }
  // How deep the signals are held now, and how many holds began from none.
  int signals_held = 0;
  int signal_holds = 0;
  void HoldSignals() override {
    if (signals_held++ == 0) ++signal_holds;
  }
  void LetSignalsIn() override { --signals_held; }
};

// Files and directories keyed by prepared DOS path ("C:\BBS\MCMAIL1.INH").
class FakeDisk : public Disk {
 public:
  enum Op {
    kOpen,
    kCreate,
    kRead,
    kWrite,
    kSeek,
    kTruncate,
    kCommit,
    kClose,
    kDelete,
    kCheckWrite,
    kCheckRoom,
    kOpCount
  };

  FakeDisk();

  // Scripted failures: each call of an operation takes the next queued error
  // (an ok() entry lets that call proceed normally); with the queue empty,
  // `always[op]` applies when it is not ok().
  std::deque<DosError> next[kOpCount];
  DosError always[kOpCount];
  // Every write takes at most this many bytes (a full disk); nullopt: all.
  std::optional<size_t> write_room;
  // A disk of this many clusters of `cluster_size` bytes, the files' own
  // among them (each takes the clusters its size fills): a write takes
  // only what the free ones hold, and CheckRoom answers by them. nullopt:
  // a disk without end.
  std::optional<int64_t> disk_clusters;
  int64_t cluster_size = 512;
  int64_t FreeClusters() const;
  // The size of the block buffer ReadBlock gives; 0: no memory for it.
  size_t block_size = kHostBlockSize;
  // The reads: how many bytes the largest asked for, and how many went
  // anywhere but into the block buffer.
  size_t largest_read = 0;
  int reads_beside_block = 0;

  std::map<Text, Text> files;
  // Which file each name leads to, as IdOf tells: every file made or added
  // gets a new number; a test can put another file under a name by giving
  // it a new one.
  std::map<Text, uint64_t> ids;
  uint64_t next_id = 1;
  // Called when the handle of a successful CreateNew is closed: what
  // another program does to the new file before this one opens it again.
  std::function<void(FakeDisk&, const Text& path)> after_create;
  std::set<Text> directories;  // "C:\" and "C:\BBS" style, no trailing '\'
  std::set<Text> read_only;    // files that refuse write access
  // Files another process holds deny-write: refused to every open but a
  // read that denies nothing.
  std::set<Text> held_by_other;
  // A cut (a write of 0 bytes) that the disk takes without shrinking the
  // file, as DOSBox's FAT drive does.
  bool truncate_keeps_size = false;
  int current_drive = 2;  // C:
  std::map<int, Text> current_directories{{2, ""}};

  // What happened, in order ("open C:\X r", "write 202", "close", ...).
  std::vector<std::string> log;
  // The system whose signal hold the changes of a file are looked at
  // against (FakePlatform's own), and those of its entries of `log` that
  // changed a file (a write, a cut, a commit) while no signal was held.
  const FakeSystem* system = nullptr;
  std::vector<std::string> changes_unheld;
  int buffer_flushes = 0;
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  bool IsOpenFile(const Text& path) const;

  void AddFile(const Text& path, const Text& contents);
  void AddDirectory(const Text& path);

  int CurrentDrive() override { return current_drive; }
  // With `network_roots`, the roots of Windows paths
  // (platform/pc/network_root.h), as the Windows disk has them; without,
  // none, as on DOS.
  bool network_roots = false;
  size_t NetworkRoot(const Text& path) override;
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
  void FlushBuffers() override { ++buffer_flushes; }
  // Exactly block_size bytes, so that a sanitizer sees any access beyond.
  BlockBuffer ReadBlock() override;
  // DOS's delete, for DeleteMadeFile; logged as "delete <path>".
  DosError Delete(const Text& path);
  // Logged as "check new <path>"; meets the creation's scripted failures
  // (next[kCreate], always[kCreate]) as CreateNew would, and 03h for a
  // missing directory.
  DosError CheckNewFile(const DiskPath& path) override;
  // Logged as "check write <path>"; meets next[kCheckWrite] and
  // always[kCheckWrite]; 05h for a read-only file or a directory, as the
  // open for writing.
  DosError CheckWriteAccess(const DiskPath& path) override;
  // Logged as "check room <path> <size> <bytes>" (and " new" for a new
  // file); meets next[kCheckRoom] and always[kCheckRoom]; then the free
  // clusters of `disk_clusters`.
  DosError CheckRoom(const DiskPath& path, int64_t file_size, int64_t bytes,
                     bool new_file) override;
  FileId IdOf(Handle handle) override;
  // Logged as "delete <path>", as Delete; refuses a file that is not empty
  // or not `made`.
  DosError DeleteMadeFile(const DiskPath& path, const FileId& made) override;
  // With `host_root` set, "C:\BBS\X" is `host_root` + "/BBS/X", as on a
  // host whose paths are not DOS paths, in the case of the path's spelling
  // ("C:\bbs\X": `host_root` + "/bbs/X"); otherwise the DOS path itself.
  // The fake's names are case-blind, as DOS's.
  Text host_root;
  Text HostPathOf(const DiskPath& path) override;
  // The host's words for a failure: "reason <host>" for a failure that
  // carries a host number, nothing for one that does not.
  Text HostReason(const DosError& error) override {
    if (error.host == 0) return Text();
    return "reason " + std::to_string(error.host);
  }

 private:
  struct OpenFile {
    Text path;
    Access access;
    int64_t position = 0;
  };
  DosError Scripted(Op op);
  void NoteChange();
  Text Parent(const Text& path) const;
  std::map<Handle, OpenFile> handles_;
  std::vector<char> block_;
  Handle next_handle_ = 5;
  Handle created_handle_ = -1;
};

// An 80x25 (or any size) text screen in memory.
class FakeScreen : public Screen {
 public:
  explicit FakeScreen(int width = kPcWidth, int height = kPcHeight);

  int Width() override { return grid_.width(); }
  int Height() override { return grid_.height(); }
  // Unlike a real screen's, a place outside the screen (a row or column of
  // the cells or the rows given) throws std::out_of_range: the program
  // never asks for one.
  void Put(int row, int col, Cell cell) override;
  Cell Get(int row, int col) override;
  void ScrollUp(int top, int bottom, uint8_t attr) override;
  void Fill(int top, int bottom, uint8_t attr) override;
  void HideCursor() override { cursor_visible = false; }
  void ShowCursor() override { cursor_visible = true; }
  void PlaceCursor(int row, int col) override {
    cursor_row = row;
    cursor_col = col;
  }
  void Beep() override { ++beeps; }
  void Present() override { ++presents; }

  // The characters of a row, columns from..to, as bytes.
  Text RowText(int row, int from = 1, int to = 0);
  // Fills the whole screen with a cell, to see what the program touches.
  void FillAll(Cell cell) { grid_.FillAll(cell); }

  bool cursor_visible = true;
  int cursor_row = 1;
  int cursor_col = 1;
  int beeps = 0;
  int presents = 0;
  int scrolls = 0;

 private:
  // The rows top..bottom, when there are any, lie on the screen.
  void CheckRows(int top, int bottom) const;

  CellGrid grid_;
};

// Keys waiting in the type-ahead, and keys that arrive only once the program
// waits (after DiscardTypeAhead, say).
class FakeKeyboard : public Keyboard {
 public:
  std::deque<BiosKey> type_ahead;
  std::deque<BiosKey> arriving_later;
  int discards = 0;
  int waits = 0;

  bool KeyWaiting() override;
  BiosKey TakeKey() override;
  void DiscardTypeAhead() override;
  BiosKey WaitKey() override;
};

struct FakePlatform {
  FakePlatform() { disk.system = &system; }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
  FakeSystem system;
  FakeDisk disk;
  FakeScreen screen;
  FakeKeyboard keyboard;
  Platform platform{system, disk, screen, keyboard};
};

// A DosError with just a DOS code, or a device-level one.
DosError DosCode(uint8_t code, uint8_t extended = 0);
DosError Critical(int code, bool character_device = false);

}  // namespace trovane::testing

#endif  // TROVANE_TESTS_SUPPORT_FAKE_PLATFORM_H_
