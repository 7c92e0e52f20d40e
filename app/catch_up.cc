#include "app/catch_up.h"

#include <memory>

#include "app/transfer_summary.h"
#include "base/failure.h"
#include "base/messages.h"
#include "console/console.h"
#include "faxlog/fax_log.h"
#include "faxlog/log_fields.h"
#include "lastuser/catch_up_match.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_path.h"
#include "lastuser/lastuser_record.h"
#include "runtime/close.h"
#include "runtime/environment.h"

namespace trovane {
namespace {

// Records go out this many at a time (some 13 KB), each block whole or
// not at all.
constexpr int kBlockRecords = 64;

Text Variable(Runtime& runtime, const char* name) {
  return LookUpEnvironment(runtime.platform.system.Environment(), name);
}

// The second reading of the log: each fax the rule takes made into a
// record, the records handed to the disk a block at a time. While a
// block goes out the Lastuser file is the file in hand, else the log.
class RecordWriter final : public LineVisitor {
 public:
  RecordWriter(Runtime& runtime, const CatchUpScan& scan, const FileInHand& log,
               const FileInHand& lastuser)
      : runtime_(runtime), scan_(scan), log_(log), lastuser_(lastuser) {}

  void Line(const char* bytes, size_t n, int64_t) override {
    // Never more than the first reading counted, whatever was written to
    // the log since.
    if (written_ == scan_.count() || IsBlankLine(bytes, n)) return;
    const LogFields fields =
        ExtractLogFields(Text(bytes, n < kFieldColumns ? n : kFieldColumns));
    if (!scan_.Takes(fields)) return;
    block_ += LastuserRecord(fields, scan_.LineYear(fields.Field1));
    ++written_;
    if (++in_block_ == kBlockRecords) Flush();
  }
  void Flush() {
    if (in_block_ == 0) return;
    runtime_.in_hand = lastuser_;
    WriteBlock(runtime_, runtime_.files.lastuser, block_, kSiteWriteRecord);
    runtime_.in_hand = log_;
    block_.clear();
    in_block_ = 0;
  }
  int64_t written() const { return written_; }

 private:
  Runtime& runtime_;
  const CatchUpScan& scan_;
  const FileInHand& log_;
  const FileInHand& lastuser_;
  Text block_;
  int in_block_ = 0;
  int64_t written_ = 0;
};

// "records 5 to 7 (3 faxes)", "record 5 (1 fax)".
Text RecordsText(int64_t first, int64_t count) {
  if (count == 1) return "record " + DecimalText(first) + " (1 fax)";
  return "records " + DecimalText(first) + " to " +
         DecimalText(first + count - 1) + " (" + DecimalText(count) + " faxes)";
}

// Which faxes the rule took, after the records and the file.
Text RuleText(const CatchUpScan& scan, int64_t newest) {
  switch (scan.rule()) {
    case CatchUpRule::kAfterMatch:
      return " after record " + DecimalText(scan.matched_record()) +
             ", the fax of the log's line " + DecimalText(scan.matched_line());
    case CatchUpRule::kByDate:
      return ": no record matches a log line, so the faxes later than record " +
             DecimalText(newest) + " were taken";
    case CatchUpRule::kLastLine: break;
  }
  if (newest == 0) return ", which held no records: the log's last fax";
  return ": no record matches a log line, and record " + DecimalText(newest) +
         " has no date to go by: the log's last fax";
}

// Nothing to append, and why.
Text UpToDateText(const CatchUpScan& scan, int64_t newest, const Text& file) {
  switch (scan.rule()) {
    case CatchUpRule::kAfterMatch:
      return "record " + DecimalText(scan.matched_record()) + " of " + file +
             " is the log's last fax (line " +
             DecimalText(scan.matched_line()) + ")";
    case CatchUpRule::kByDate:
      return "no fax in the log is later than record " + DecimalText(newest) +
             " of " + file;
    case CatchUpRule::kLastLine: break;
  }
  return "the log holds no fax";
}

Text RunLine(const CatchUpScan& scan, const RecordWalk& walk, int64_t appended,
             const Text& file, bool dry_run, bool file_exists) {
  const int64_t newest = walk.records;
  if (appended == 0) {
    return (dry_run ? "Dry run: up to date: " : "Up to date: ") +
           UpToDateText(scan, newest, file);
  }
  const Text records = RecordsText(newest + 1, appended);
  if (!dry_run) {
    return "Caught up: " + records + " appended to " + file +
           RuleText(scan, newest);
  }
  // Another program may hold the file when the run comes: only its own
  // open meets that.
  const Text held = " (if no other program holds the file then)";
  if (!file_exists) {
    return "Dry run: would create " + file + " with " + records + held;
  }
  return "Dry run: would append " + records + " to " + file +
         RuleText(scan, newest) + held;
}

}  // namespace

Text NamedFile(Disk& disk, const Text& prepared) {
  const Text host = disk.HostPathOf(prepared);
  return host == prepared ? prepared : prepared + " (" + host + ")";
}

Text CatchUpRun(Runtime& runtime, const Text& designator, bool dry_run) {
  System& system = runtime.platform.system;
  const Text lastuser_path =
      BuildLastuserPath(Variable(runtime, "MCMAIL"), designator);
  // The log first: a run without one touches no Lastuser file.
  OpenFaxLog(runtime, BuildFaxLogPath(Variable(runtime, "BGFAX")));
  const FileInHand log = runtime.in_hand;
  auto records = std::make_unique<RecentRecords>();
  RecordWalk walk;
  bool exists = true;
  if (dry_run) {
    const AppendCheck check =
        CheckLastuserFile(runtime, lastuser_path, records.get());
    walk = check.walk;
    exists = check.exists;
  } else {
    // What the file held at a look, read holding nobody up; under the
    // append's hold only what came since.
    const RecordWalk ahead =
        WalkLastuserFileAhead(runtime, lastuser_path, *records);
    OpenLastuserFile(runtime, lastuser_path);
    walk = WalkHeldRecords(runtime, *records, ahead);
  }
  const FileInHand lastuser = runtime.in_hand;
  const Text file = NamedFile(runtime.platform.disk, lastuser.Path());

  runtime.in_hand = log;
  // TODO(lead): the seam's date once it has month and day.
  CatchUpScan scan(*records, system.CurrentYear(), 12, 31);
  const int64_t size = ReadFaxLogLines(runtime, 0, false, INT64_MAX, scan);
  if (scan.lines() == 0) Raise(kInputPastEnd, kSiteReadLine);
  ShowTransferSummary(runtime.console, ExtractLogFields(scan.shown()));
  runtime.console.SetColours(7, 0);

  int64_t appended = scan.count();
  if (!dry_run && appended > 0) {
    RecordWriter writer(runtime, scan, log, lastuser);
    ReadFaxLogLines(runtime, scan.start(), scan.start() != 0, size, writer);
    writer.Flush();
    appended = writer.written();
  }
  // Every record is in: the Lastuser file closes first, then the log.
  runtime.in_hand = lastuser;
  CloseAll(runtime, kSiteCloseAll);
  return RunLine(scan, walk, appended, file, dry_run, exists);
}

}  // namespace trovane
