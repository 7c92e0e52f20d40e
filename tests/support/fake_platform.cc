/*
 * Simulates a DOS disk, a text screen and a keyboard in plain containers that tests fill and
 * inspect directly. On the disk, an open handle stores only a path, an access mode and a position;
 * the bytes stay in the shared map of files, so two handles on one path see each other's writes.
 * Calls such as Open, Write and Delete log themselves first, then take a scripted error, and only
 * then look at the disk's state, so a refused call still shows in the log. The screen throws on
 * places outside its grid, and the keyboard serves its two queues in a fixed order.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <stdexcept>

#include "platform/pc/disk_room.h"
#include "platform/pc/network_root.h"

namespace trovane::testing {

DosError DosCode(uint8_t code, uint8_t extended) {
  DosError error;
  error.code = code;
  error.extended = extended;
  return error;
}

DosError Critical(int code, bool character_device) {
  DosError error;
  error.code = kDosFailOnInt24;
  error.critical = code;
  error.character_device = character_device;
  return error;
}

// ---- FakeDisk ----

BlockBuffer FakeDisk::ReadBlock() {
  if (block_size == 0) return {};
  // The buffer is kept between calls and replaced only when a test changes block_size, which
  // leaves pointers from earlier calls dangling.
  if (block_.size() != block_size) block_ = std::vector<char>(block_size);
  return {block_.data(), block_.size()};
}

FakeDisk::FakeDisk() {
  directories.insert("C:\\");
}

void FakeDisk::AddFile(const Text& path, const Text& contents) {
  files[path] = contents;
  // A name written again is the same file, as a host's truncation keeps it.
  if (!ids.count(path)) ids[path] = next_id++;
}

void FakeDisk::AddDirectory(const Text& path) {
  directories.insert(path);
}

bool FakeDisk::IsOpenFile(const Text& path) const {
  return std::any_of(handles_.begin(), handles_.end(),
                     [&](const auto& h) { return h.second.path == path; });
}

Text FakeDisk::Parent(const Text& path) const {
  size_t slash = path.rfind('\\');
  if (slash == Text::npos) return "";
  Text parent = path.substr(0, slash);
  // The root keeps its backslash: "C:\X" is cut to "C:", then becomes "C:\", the spelling the
  // constructor stored. Without this, no file in the root could be opened or created.
  if (parent.size() == 2 && parent[1] == ':') parent += '\\';
  return parent;
}

DosError FakeDisk::Scripted(Op op) {
  if (!next[op].empty()) {
    DosError error = next[op].front();
    next[op].pop_front();
    return error;
  }
  return always[op];
}

Text FakeDisk::HostPathOf(const DiskPath& at) {
  const Text& path = at.Spelled();
  if (host_root.empty() || path.size() < 2 || path[1] != ':') return at.dos;
  Text host = host_root + path.substr(2);
  // Starts after host_root, so that a backslash in the root itself stays as the test gave it.
  for (size_t i = host_root.size(); i < host.size(); ++i) {
    if (host[i] == '\\') host[i] = '/';
  }
  return host;
}

std::optional<Text> FakeDisk::CurrentDirectory(int drive) {
  auto found = current_directories.find(drive);
  if (found == current_directories.end()) return std::nullopt;
  return found->second;
}

DosError FakeDisk::Open(const DiskPath& at, Access access, Sharing sharing,
                        Handle* handle) {
  const Text& path = at.dos;
  log.push_back("open " + path + " " + std::to_string(int(access)) + " " +
                std::to_string(int(sharing)));
  if (DosError e = Scripted(kOpen); !e.ok()) return e;
  // These checks run from the general to the particular, and the first that applies decides the
  // answer: a missing directory is reported before a missing file. A path without a backslash has
  // the parent "", which must itself be listed to pass.
  if (!directories.count(Parent(path))) return DosCode(kDosPathNotFound);
  if (directories.count(path)) return DosCode(kDosAccessDenied);
  if (!files.count(path)) return DosCode(kDosFileNotFound);
  if (access != Access::kRead && read_only.count(path)) {
    return DosCode(kDosAccessDenied);
  }
  if (held_by_other.count(path) &&
      !(access == Access::kRead && sharing == Sharing::kDenyNone)) {
    return DosCode(kDosAccessDenied, kDosSharingViolation);
  }
  *handle = next_handle_++;
  handles_[*handle] = OpenFile{path, access, 0};
  return {};
}

DosError FakeDisk::CreateNew(const DiskPath& at, Handle* handle) {
  const Text& path = at.dos;
  log.push_back("create " + path);
  if (DosError e = Scripted(kCreate); !e.ok()) return e;
  if (!directories.count(Parent(path))) return DosCode(kDosPathNotFound);
  if (files.count(path) || directories.count(path)) {
    return DosCode(kDosFileExists);
  }
  files[path] = "";
  ids[path] = next_id++;
  *handle = next_handle_++;
  handles_[*handle] = OpenFile{path, Access::kReadWrite, 0};
  // Only the latest creation is remembered; a second CreateNew before the first handle is closed
  // means that after_create runs for the second alone.
  created_handle_ = *handle;
  return {};
}

DosError FakeDisk::CheckNewFile(const DiskPath& at) {
  const Text& path = at.dos;
  log.push_back("check new " + path);
  if (DosError e = Scripted(kCreate); !e.ok()) return e;
  if (!directories.count(Parent(path))) return DosCode(kDosPathNotFound);
  return {};
}

DosError FakeDisk::CheckWriteAccess(const DiskPath& at) {
  const Text& path = at.dos;
  log.push_back("check write " + path);
  if (DosError e = Scripted(kCheckWrite); !e.ok()) return e;
  if (!directories.count(Parent(path))) return DosCode(kDosPathNotFound);
  if (directories.count(path)) return DosCode(kDosAccessDenied);
  if (!files.count(path)) return DosCode(kDosFileNotFound);
  if (read_only.count(path)) return DosCode(kDosAccessDenied);
  return {};
}

size_t FakeDisk::NetworkRoot(const Text& path) {
  return network_roots ? NetworkRootLength(path) : 0;
}

// Can go below zero when a test stores more than disk_clusters allows. Without a limit it answers
// 0, which does not mean a full disk, so callers look at disk_clusters first.
int64_t FakeDisk::FreeClusters() const {
  int64_t used = 0;
  for (const auto& file : files) {
    used +=
        ClustersBeyond<int64_t>(0, int64_t(file.second.size()), cluster_size);
  }
  return disk_clusters ? *disk_clusters - used : 0;
}

DosError FakeDisk::CheckRoom(const DiskPath& at, int64_t file_size,
                             int64_t bytes, bool new_file) {
  log.push_back("check room " + at.dos + " " + std::to_string(file_size) + " " +
                std::to_string(bytes) + (new_file ? " new" : ""));
  if (DosError e = Scripted(kCheckRoom); !e.ok()) return e;
  if (disk_clusters &&
      ClustersBeyond(file_size, bytes, cluster_size) > FreeClusters()) {
    return NoRoom();
  }
  return {};
}

DosError FakeDisk::Read(Handle handle, char* buffer, size_t n, size_t* got) {
  largest_read = std::max(largest_read, n);
  const char* block_end = block_.data() + block_.size();
  // Counted before any scripted failure, so failed reads are included. A read may begin anywhere
  // inside the block, but all n bytes asked for must fit in it, even if fewer arrive.
  if (block_.empty() || buffer < block_.data() || buffer + n > block_end) {
    ++reads_beside_block;
  }
  if (DosError e = Scripted(kRead); !e.ok()) return e;
  OpenFile& file = handles_.at(handle);
  const Text& data = files[file.path];
  // A position past the end is drawn back to it, so the read succeeds with 0 bytes.
  size_t start = std::min<size_t>(file.position, data.size());
  *got = std::min(n, data.size() - start);
  std::copy_n(data.data() + start, *got, buffer);
  file.position = start + *got;
  return {};
}

// Copies the newest log entry, so the caller must log its operation first. It runs ahead of the
// scripted error, so a change that then fails is noted too.
void FakeDisk::NoteChange() {
  if (system != nullptr && system->signals_held == 0) {
    changes_unheld.push_back(log.back());
  }
}

DosError FakeDisk::Write(Handle handle, const char* buffer, size_t n,
                         size_t* written) {
  log.push_back("write " + std::to_string(n));
  NoteChange();
  if (DosError e = Scripted(kWrite); !e.ok()) return e;
  OpenFile& file = handles_.at(handle);
  if (file.access == Access::kRead) return DosCode(kDosAccessDenied);
  Text& data = files[file.path];
  size_t take = write_room ? std::min(n, *write_room) : n;
  // With 512-byte clusters, a file of 600 bytes fills two, up to 1024; one free cluster moves the
  // end of the room to 1536. A write of 2000 bytes at position 600 then takes 936. The result is a
  // short count, not an error.
  if (disk_clusters) {
    // Up to the end of the file's last cluster, and the free ones.
    const int64_t room_end = (int64_t(data.size()) + cluster_size - 1) /
                                 cluster_size * cluster_size +
                             FreeClusters() * cluster_size;
    take =
        size_t(std::clamp<int64_t>(room_end - file.position, 0, int64_t(take)));
  }
  // A seek may have gone past the end; the gap is filled with zero bytes, since replace throws
  // when it starts beyond the string.
  if (data.size() < size_t(file.position)) data.resize(file.position, '\0');
  // Overwrites what exists and appends the rest: 5 bytes at position 8 of a 10-byte file replace 2
  // and leave 13.
  data.replace(file.position, std::min(take, data.size() - file.position),
               buffer, take);
  file.position += take;
  *written = take;
  return {};
}

DosError FakeDisk::Seek(Handle handle, int64_t offset, SeekFrom from,
                        int64_t* position) {
  if (DosError e = Scripted(kSeek); !e.ok()) return e;
  OpenFile& file = handles_.at(handle);
  int64_t base = 0;
  if (from == SeekFrom::kCurrent) base = file.position;
  if (from == SeekFrom::kEnd) base = int64_t(files[file.path].size());
  // No check against the file's size: a position past the end is kept, and the file grows only
  // with a later Write or Truncate.
  file.position = base + offset;
  *position = file.position;
  return {};
}

DosError FakeDisk::Truncate(Handle handle) {
  log.push_back("truncate");
  NoteChange();
  if (DosError e = Scripted(kTruncate); !e.ok()) return e;
  OpenFile& file = handles_.at(handle);
  // Cuts at the handle's position, or extends with zero bytes when the position lies past the end.
  if (!truncate_keeps_size) files[file.path].resize(file.position);
  return {};
}

DosError FakeDisk::Commit(Handle) {
  log.push_back("commit");
  NoteChange();
  return Scripted(kCommit);
}

DosError FakeDisk::Close(Handle handle) {
  log.push_back("close");
  // Like a real close, a failing one still gives the handle up.
  DosError error = Scripted(kClose);
  // Copied before the erase, which destroys the entry that holds it. An unknown handle gives an
  // empty path.
  Text path = handles_.count(handle) ? handles_.at(handle).path : Text();
  handles_.erase(handle);
  // By now the handle is gone, so the callback can Delete the file without being refused as open.
  // The mark is cleared before the call, so a Close made inside the callback does not start it
  // again. A scripted close error does not prevent the callback.
  if (handle == created_handle_) {
    created_handle_ = -1;
    if (after_create) after_create(*this, path);
  }
  return error;
}

DosError FakeDisk::Delete(const Text& path) {
  log.push_back("delete " + path);
  if (DosError e = Scripted(kDelete); !e.ok()) return e;
  if (!directories.count(Parent(path))) return DosCode(kDosPathNotFound);
  if (directories.count(path)) return DosCode(kDosAccessDenied);
  if (!files.count(path)) return DosCode(kDosFileNotFound);
  if (read_only.count(path)) return DosCode(kDosAccessDenied);
  // Another holder's file, or one the program itself has still open: DOS's
  // file sharing refuses to delete either.
  if (held_by_other.count(path) || IsOpenFile(path)) {
    return DosCode(kDosAccessDenied, kDosSharingViolation);
  }
  files.erase(path);
  ids.erase(path);
  return {};
}

FileId FakeDisk::IdOf(Handle handle) {
  FileId id;
  auto open = handles_.find(handle);
  // A handle that is not open gets a FileId that is never marked known.
  if (open == handles_.end()) return id;
  // Looked up by name at the moment of the call, so a test that renumbers the path changes the
  // answer even for a handle opened earlier.
  id.index = ids[open->second.path];
  id.known = true;
  return id;
}

DosError FakeDisk::DeleteMadeFile(const DiskPath& at, const FileId& made) {
  const Text& path = at.dos;
  // A missing, held or open file skips the content check and goes to Delete, which gives the
  // matching error.
  if (files.count(path) && !held_by_other.count(path) && !IsOpenFile(path)) {
    // Another program's bytes, or another file under the name: kept.
    bool other_file = made.known && ids[path] != made.index;
    if (!files[path].empty() || other_file) {
      log.push_back("keep " + path);
      return DosCode(kDosAccessDenied, kDosSharingViolation);
    }
  }
  return Delete(path);
}

// ---- FakeScreen ----

FakeScreen::FakeScreen(int width, int height) : grid_(width, height) {}

void FakeScreen::CheckRows(int top, int bottom) const {
  // An empty range, top greater than bottom, passes whatever its numbers.
  if (top <= bottom && (top < 1 || bottom > grid_.height())) {
    throw std::out_of_range("rows outside the screen");
  }
}

void FakeScreen::Put(int row, int col, Cell cell) {
  if (!grid_.Put(row, col, cell)) {
    throw std::out_of_range("a cell outside the screen");
  }
}

Cell FakeScreen::Get(int row, int col) {
  if (!grid_.Inside(row, col)) {
    throw std::out_of_range("a cell outside the screen");
  }
  return grid_.Get(row, col);
}

void FakeScreen::ScrollUp(int top, int bottom, uint8_t attr) {
  ++scrolls;
  CheckRows(top, bottom);
  grid_.ScrollUp(top, bottom, attr);
}

void FakeScreen::Fill(int top, int bottom, uint8_t attr) {
  CheckRows(top, bottom);
  grid_.Fill(top, bottom, attr);
}

Text FakeScreen::RowText(int row, int from, int to) {
  // Columns count from 1, so 0 is free to mean the last column.
  if (to == 0) to = grid_.width();
  Text text;
  for (int col = from; col <= to; ++col) text += char(Get(row, col).ch);
  return text;
}

// ---- FakeKeyboard ----

bool FakeKeyboard::KeyWaiting() {
  return !type_ahead.empty();
}

BiosKey FakeKeyboard::TakeKey() {
  // The queue must not be empty, as front on an empty deque is undefined; ask KeyWaiting first.
  BiosKey key = type_ahead.front();
  type_ahead.pop_front();
  return key;
}

void FakeKeyboard::DiscardTypeAhead() {
  ++discards;
  // Keys in arriving_later survive, so a test can tell a key typed too early from one typed after
  // the discard.
  type_ahead.clear();
}

// Serves the type-ahead first, then the keys set to arrive later, one for each call.
BiosKey FakeKeyboard::WaitKey() {
  ++waits;
  if (!type_ahead.empty()) return TakeKey();
  if (!arriving_later.empty()) {
    BiosKey key = arriving_later.front();
    arriving_later.pop_front();
    return key;
  }
  return BiosKey{0x0D, 0x1C};  // Enter, so that a test never hangs
}

}  // namespace trovane::testing
