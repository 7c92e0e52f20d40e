#include "faxlog/receiver_log.h"

#include "base/failure.h"
#include "base/messages.h"
#include "faxlog/mgetty_log.h"
#include "runtime/close.h"
#include "runtime/file_errors.h"
#include "runtime/file_in_hand.h"

namespace trovane {
namespace {

// Takes the lines as the blocks bring them.
class LineTaker {
 public:
  LineTaker(ReceptionOfLine reception, const Text& device, ReceptionSink* sink)
      : reception_(reception), device_(device), sink_(sink) {
    line_.reserve(kReceiverLineLimit);
  }
  void Take(const char* begin, const char* end) {
    while (begin < end) {
      const char* lf = begin;
      while (lf < end && *lf != '\n') ++lf;
      Gather(begin, lf);
      if (lf == end) return;
      EndLine();
      begin = lf + 1;
    }
  }
  // The log's end: a last line without its LF is a line too (mgetty
  // writes each line's LF before the next line, not after its own).
  void Finish() {
    if (!line_.empty() || too_long_) EndLine();
  }
  const ReceiverLog& log() const { return log_; }

 private:
  void Gather(const char* begin, const char* end) {
    const size_t room = kReceiverLineLimit - line_.size();
    const size_t length = size_t(end - begin);
    if (length > room) too_long_ = true;
    line_.append(begin, length > room ? room : length);
  }
  void EndLine() {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    LogFields fields;
    bool malformed = false;
    if (too_long_) {
      // Judged by its head: a line of the log's own (mgetty dumps whole
      // frames on one line) is skipped as any such line is; a reception
      // cannot be told from its head alone, and counts as malformed.
      if (reception_(line_, device_, &fields, &malformed) || malformed) {
        ++log_.malformed;
      }
    } else if (reception_(line_, device_, &fields, &malformed)) {
      ++log_.receptions;
      if (sink_ != nullptr) sink_->Reception(fields);
      log_.newest = std::move(fields);
    } else if (malformed) {
      ++log_.malformed;
    }
    line_.clear();
    too_long_ = false;
  }

  ReceptionOfLine reception_;
  const Text& device_;
  ReceptionSink* sink_;
  Text line_;
  bool too_long_ = false;
  ReceiverLog log_;
};

}  // namespace

bool MgettyReceptionOnDevice(const Text& line, const Text&, LogFields* fields,
                             bool* malformed) {
  return MgettyReception(line, fields, malformed);
}

ReceiverLog ReadReceiverLog(Runtime& runtime, const char* source,
                            const Text& path, ReceptionOfLine reception,
                            const Text& device, ReceptionSink* sink) {
  Disk& disk = runtime.platform.disk;
  const DiskPath prepared =
      PrepareFileInHand(runtime, source, path, kSiteReadFaxLog);
  BlockBuffer block = disk.ReadBlock();
  if (block.size == 0) Raise(kOutOfMemory, kSiteReadFaxLog);
  LineTaker taker(reception, device, sink);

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
  for (;;) {
    size_t got = 0;
    error = disk.Read(handle, block.data, block.size, &got);
    if (!error.ok()) {
      RaiseFileFailure(runtime, error, FileOperation::kRead, kSiteReadLine);
    }
    if (got == 0) break;
    taker.Take(block.data, block.data + got);
  }
  taker.Finish();
  // As with an empty FAXIN.LOG, the log is still open and in hand: the
  // failure's line names it, and the fatal stop closes it.
  if (taker.log().receptions == 0) Raise(kInputPastEnd, kSiteReadLine);
  CloseFile(runtime, log, kSiteCloseLog);
  runtime.in_hand.Forget();
  return taker.log();
}

}  // namespace trovane
