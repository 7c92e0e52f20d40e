#include "faxlog/fax_log.h"

#include "base/failure.h"
#include "base/messages.h"
#include "faxlog/line_reader.h"
#include "runtime/close.h"
#include "runtime/file_errors.h"
#include "runtime/file_in_hand.h"
#include "runtime/path_preparation.h"

namespace trovane {
namespace {

// The open log as the line reader sees it.
class LogFile final : public ByteSource {
 public:
  explicit LogFile(Disk& disk) : disk_(disk) {}
  void set_handle(Handle handle) { handle_ = handle; }
  DosError Read(char* buffer, size_t n, size_t* got) override {
    return disk_.Read(handle_, buffer, n, got);
  }

 private:
  Disk& disk_;
  Handle handle_ = -1;
};

}  // namespace

Text BuildFaxLogPath(const Text& bgfax_value) {
  return DirectoryForJoin(bgfax_value) + kFaxLogName;
}

Text ReadFaxLog(Runtime& runtime, const Text& path) {
  Disk& disk = runtime.platform.disk;
  const DiskPath prepared =
      PrepareFileInHand(runtime, kFromBgfax, path, kSiteReadFaxLog);

  // The file's buffer comes before the file: without room for it the log
  // is never opened.
  BlockBuffer block = disk.ReadBlock();
  if (block.size == 0) Raise(kOutOfMemory, kSiteReadFaxLog);
  // The last line is read into the memory it is handed back in: the
  // reader's line store is the bytes of `line`, so a line near the limit
  // is held once, not twice (a 64 KiB data segment has room for one). The
  // memory is taken before the log is opened, and it is static, so a
  // raise below leaves nothing to free.
  static Text line;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Its bytes are the reader's to write; none is read before it is
  // written, so they are not cleared first (32 KiB of fresh pages a run
  // would touch for nothing).
  line.resize_and_overwrite(kLineStoreSize, [](char*, size_t n) { return n; });
#else
  line.assign(kLineStoreSize, '\0');
#endif
  LogFile file(disk);
  LineReader reader(file, block, line.data());

  Handle handle = -1;
  DosError error =
      disk.Open(prepared, Access::kRead, Sharing::kCompatibility, &handle);
  if (!error.ok()) {
    RaiseFileFailure(runtime, error, FileOperation::kOpenForInput,
                     kSiteReadFaxLog);
  }
  // From here on a failure leaves the log open for the fatal stop's close
  // step, like any open file.
  OpenFile& log = runtime.files.log;
  log.Take(handle);
  file.set_handle(handle);

  // The reader's memory is fixed: the block and one line store that holds
  // any line below the limit, so no line can run out of string space.
  LastLineResult result = reader.ReadLastLineInPlace(line);
  switch (result.outcome) {
    case LastLineResult::Outcome::kLastLine: break;
    case LastLineResult::Outcome::kPastEnd: Raise(kInputPastEnd, kSiteReadLine);
    case LastLineResult::Outcome::kLineTooLong:
      Raise(kIllegalFunctionCall, kSiteReadLine);
    case LastLineResult::Outcome::kReadError:
      // A read is not a file in progress: the log stays open.
      RaiseFileFailure(runtime, result.error, FileOperation::kRead,
                       result.step == ReadStep::kEndOfFileTest ? kSiteEndOfLog
                                                               : kSiteReadLine);
  }
  CloseFile(runtime, log, kSiteCloseLog);
  // The log is done with: a failure from here on is none of its.
  runtime.in_hand.Forget();
  return std::move(line);
}

}  // namespace trovane
