#include "app/catch_up.h"

#include <memory>

#include "app/transfer_summary.h"
#include "base/failure.h"
#include "base/messages.h"
#include "console/console.h"
#include "faxlog/fax_log.h"
#include "lastuser/catch_up_match.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_path.h"
#include "lastuser/lastuser_record.h"
#include "lastuser/record_layout.h"
#include "runtime/close.h"
#include "runtime/environment.h"

namespace trovane {
namespace {

// Records go out this many at a time (some 13 KB), each block whole or
// not at all.
constexpr int kBlockRecords = 64;

// The second reading of the log: each fax the rule takes made into a
// record and handed to the disk, a block at a time. While a block is
// written the Lastuser file is the file in hand, else the log.
class RecordWriter final : public LineVisitor {
 public:
  RecordWriter(Runtime& runtime, const CatchUpScan& scan, const FileInHand& log,
               const FileInHand& lastuser)
      : runtime_(runtime), scan_(scan), log_(log), lastuser_(lastuser) {}

  void Line(const char* bytes, size_t n, int64_t) override {
    // Never more than the first reading counted, whatever was written to
    // the log since.
    if (written_ == scan_.count() || IsBlankLine(bytes, n)) return;
    const LogFields fields = FieldsOfLine(bytes, n);
    if (!scan_.Takes(fields)) return;
    runtime_.in_hand = lastuser_;
    WriteHeld(runtime_, runtime_.files.lastuser,
              LastuserRecord(fields, scan_.YearOf(fields)), kSiteWriteRecord);
    if (++written_ % kBlockRecords == 0) Ended(true);
    runtime_.in_hand = log_;
  }
  // The block in progress kept, or, when the log could not be read to its
  // end, put back.
  void Ended(bool whole) override {
    EndBlock(runtime_, runtime_.files.lastuser, whole, kSiteWriteRecord);
  }
  int64_t written() const { return written_; }

 private:
  Runtime& runtime_;
  const CatchUpScan& scan_;
  const FileInHand& log_;
  const FileInHand& lastuser_;
  int64_t written_ = 0;
};

// What was appended (or would be), and by which rule: each part a pattern
// of its own, chosen by the run.
Text RunLine(const CatchUpScan& scan, int64_t newest, int64_t appended,
             const Text& file, bool dry_run, bool exists) {
  const CatchUpRule rule = scan.rule();
  const bool after_match = rule == CatchUpRule::kAfterMatch;
  // #0 the first record appended, #1 the last, #2 how many, #3 the record
  // matched or the newest, #4 the matched line.
  const int64_t numbers[] = {
      exists ? newest + 1 : 1, newest + appended, appended,
      after_match ? scan.matched_record() : newest, scan.matched_line()};
  static const char* const kUpToDate[] = {
      "Up to date: record #3 of @ is the log's last fax (line #4)",
      "Up to date: no fax in the log is later than record #3 of @",
      "Up to date: the log holds no fax"};
  static const char* const kRules[] = {
      " after record #3, the fax of the log's line #4",
      ": no record matches a log line, so the faxes later than record #3 were "
      "taken",
      ": no record matches a log line, and record #3 has no date to go by: "
      "the log's last fax",
      ", which held no records: the log's last fax"};
  Text line = dry_run ? "Dry run: " : "";
  if (appended == 0) {
    AppendPattern(line, kUpToDate[int(rule)], numbers, file);
    return line;
  }
  const char* records =
      appended == 1 ? "record #0 (1 fax)" : "records #0 to #1 (#2 faxes)";
  if (!dry_run) {
    line = "Caught up: ";
    AppendPattern(line, records, numbers, file);
    AppendPattern(line, " appended to @", numbers, file);
  } else if (exists) {
    AppendPattern(line, "would append ", numbers, file);
    AppendPattern(line, records, numbers, file);
    AppendPattern(line, " to @", numbers, file);
  } else {
    AppendPattern(line, "would create @ with ", numbers, file);
    AppendPattern(line, records, numbers, file);
    return line;
  }
  AppendPattern(
      line,
      kRules[rule == CatchUpRule::kLastLine && newest == 0 ? 3 : int(rule)],
      numbers, file);
  if (dry_run) line += kIfNotHeld;
  return line;
}

}  // namespace

Text NamedFile(Disk& disk, const DiskPath& prepared) {
  const Text host = disk.HostPathOf(prepared);
  return host == prepared.dos ? prepared.dos : prepared.dos + " (" + host + ")";
}

Text CatchUpRun(Runtime& runtime, const Text& designator, bool dry_run) {
  const Text lastuser_path = LastuserPath(runtime.platform.system, designator);
  // The log first: a run without one touches no Lastuser file.
  OpenFaxLog(runtime, FaxLogPath(runtime.platform.system));
  const FileInHand log = runtime.in_hand;
  auto records = std::make_unique<RecentRecords>();
  RecordWalk walk;
  AppendCheck check;
  bool exists = true;
  if (dry_run) {
    check = CheckLastuserFile(runtime, lastuser_path, 0, records.get());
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

  runtime.in_hand = log;
  CatchUpScan scan(*records, runtime.platform.system);
  const int64_t size = ReadFaxLogLines(runtime, 0, false, INT64_MAX, scan);
  if (scan.lines() == 0) Raise(kInputPastEnd, kSiteReadLine);
  ShowTransferSummary(runtime.console,
                      FieldsOfLine(scan.shown().data(), scan.shown().size()));
  runtime.console.SetColours(7, 0);

  int64_t appended = scan.count();
  // Whether the records would fit, each counted at its longest.
  if (dry_run) {
    CheckRoomFor(runtime, check,
                 appended * int64_t(record_layout::kLongestRecord));
  }
  if (!dry_run && appended > 0) {
    RecordWriter writer(runtime, scan, log, lastuser);
    ReadFaxLogLines(runtime, scan.start(), scan.start() != 0, size, writer);
    appended = writer.written();
  }
  // Every record is in: the Lastuser file closes first, then the log.
  runtime.in_hand = lastuser;
  CloseAll(runtime, kSiteCloseAll);
  return RunLine(scan, walk.records, appended,
                 NamedFile(runtime.platform.disk, lastuser.Prepared()), dry_run,
                 exists);
}

}  // namespace trovane
