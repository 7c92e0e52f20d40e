#include "faxlog/fax_log.h"

#include <cstdint>

#include "base/failure.h"
#include "base/messages.h"
#include "faxlog/line_reader.h"
#include "runtime/close.h"
#include "runtime/environment.h"
#include "runtime/file_errors.h"
#include "runtime/file_in_hand.h"
#include "runtime/path_preparation.h"

namespace trovane {
namespace {

// The open log as the line reader sees it: from where the reading began,
// at most `left` bytes.
class LogFile final : public ByteSource {
 public:
  LogFile(Disk& disk, Handle handle, int64_t left)
      : disk_(disk), handle_(handle), left_(left) {}
  DosError Read(char* buffer, size_t n, size_t* got) override {
    if (int64_t(n) > left_) n = size_t(left_);
    *got = 0;
    if (n == 0) return {};
    DosError error = disk_.Read(handle_, buffer, n, got);
    left_ -= int64_t(*got);
    return error;
  }
  int64_t left() const { return left_; }

 private:
  Disk& disk_;
  Handle handle_;
  int64_t left_;
};

// No limit on what a reading takes of the log.
constexpr int64_t kWholeLog = INT64_MAX;

// The line store, lent to every reader of the run: one line below the
// limit, held once. The memory is taken before the log is opened, and it
// is static, so a raise leaves nothing to free.
Text& LineStore() {
  static Text line;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Its bytes are the reader's to write; none is read before it is
  // written, so they are not cleared first (32 KiB of fresh pages a run
  // would touch for nothing).
  line.resize_and_overwrite(kLineStoreSize, [](char*, size_t n) { return n; });
#else
  line.assign(kLineStoreSize, '\0');
#endif
  return line;
}

// The file's buffer comes before the file: without room for it the log
// is never opened.
BlockBuffer LogBlock(Disk& disk) {
  BlockBuffer block = disk.ReadBlock();
  if (block.size == 0) Raise(kOutOfMemory, kSiteReadFaxLog);
  return block;
}

// What a reading of the log ended with, raised where it is a failure; a
// log of fewer than two lines is one only when `past_end_fails`.
void RaiseReadingOutcome(Runtime& runtime, const LastLineResult& result,
                         bool past_end_fails) {
  switch (result.outcome) {
    case LastLineResult::Outcome::kLastLine: break;
    case LastLineResult::Outcome::kPastEnd:
      if (past_end_fails) Raise(kInputPastEnd, kSiteReadLine);
      break;
    case LastLineResult::Outcome::kLineTooLong:
      Raise(kIllegalFunctionCall, kSiteReadLine);
    case LastLineResult::Outcome::kReadError:
      // A read is not a file in progress: the log stays open.
      RaiseFileFailure(runtime, result.error, FileOperation::kRead,
                       result.step == ReadStep::kEndOfFileTest ? kSiteEndOfLog
                                                               : kSiteReadLine);
  }
}

}  // namespace

Text BuildFaxLogPath(const Text& bgfax_value) {
  return DirectoryForJoin(bgfax_value) + kFaxLogName;
}

namespace {

DiskPath PrepareLogPath(Runtime& runtime, const Text& path) {
  return PrepareFileInHand(runtime, kFromBgfax, path, kSiteReadFaxLog);
}

void OpenPreparedLog(Runtime& runtime, const DiskPath& prepared) {
  Handle handle = -1;
  DosError error = runtime.platform.disk.Open(prepared, Access::kRead,
                                              Sharing::kCompatibility, &handle);
  if (!error.ok()) {
    RaiseFileFailure(runtime, error, FileOperation::kOpenForInput,
                     kSiteReadFaxLog);
  }
  // From here on a failure leaves the log open for the fatal stop's close
  // step, like any open file.
  runtime.files.log.Take(handle);
}

}  // namespace

void OpenFaxLog(Runtime& runtime, const Text& path) {
  OpenPreparedLog(runtime, PrepareLogPath(runtime, path));
}

Text FaxLogPath(System& system) {
  return BuildFaxLogPath(VariableValue(system, kFromBgfax));
}

Text ReadFaxLog(Runtime& runtime, const Text& path) {
  Disk& disk = runtime.platform.disk;
  const DiskPath prepared = PrepareLogPath(runtime, path);
  // The block and the line store are taken before the log is opened.
  BlockBuffer block = LogBlock(disk);
  Text& line = LineStore();
  OpenPreparedLog(runtime, prepared);
  OpenFile& log = runtime.files.log;
  LogFile file(disk, log.handle, kWholeLog);
  // The last line is read into the memory it is handed back in: the
  // reader's line store is the bytes of `line`, so a line near the limit
  // is held once, not twice (a 64 KiB data segment has room for one).
  LineReader reader(file, block, line.data());
  RaiseReadingOutcome(runtime, reader.ReadLastLineInPlace(line), true);
  CloseFile(runtime, log, kSiteCloseLog);
  // The log is done with: a failure from here on is none of its.
  runtime.in_hand.Forget();
  return std::move(line);
}

int64_t ReadFaxLogLines(Runtime& runtime, int64_t from, bool after_cr,
                        int64_t up_to, LineVisitor& visitor) {
  Disk& disk = runtime.platform.disk;
  BlockBuffer block = LogBlock(disk);
  Text& line = LineStore();
  const Handle handle = runtime.files.log.handle;
  // The first reading starts where the open left the log.
  int64_t position = 0;
  if (up_to != INT64_MAX || from != 0) {
    DosError error = disk.Seek(handle, from, SeekFrom::kStart, &position);
    if (!error.ok()) {
      RaiseFileFailure(runtime, error, FileOperation::kSeek, kSiteReadLine);
    }
  }
  LogFile file(disk, handle, up_to - from);
  LineReader reader(file, block, line.data());
  const LastLineResult result = reader.ReadEveryLine(visitor, after_cr);
  visitor.Ended(result.outcome == LastLineResult::Outcome::kLastLine ||
                result.outcome == LastLineResult::Outcome::kPastEnd);
  RaiseReadingOutcome(runtime, result, false);
  // Where the reading ended: the log's end as it saw it.
  return up_to - file.left();
}

}  // namespace trovane
