#include "app/catch_up.h"

#include <memory>

#include "app/fax_source.h"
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

namespace trovane {
namespace {

// Records go out this many at a time (some 13 KB), each block whole or
// not at all.
constexpr int kBlockRecords = 64;

// A Lastuser file up to this long (some 300 records) is read under the
// append's hold, as fast as the look that would spare it.
constexpr int64_t kReadUnderTheHold = 64 * 1024;

// The second reading of the log: each fax the rule takes made into a
// record and handed to the disk, a block at a time. While a record is
// written the Lastuser file is the file in hand, else the log.
class RecordWriter final : public LineVisitor {
 public:
  RecordWriter(Runtime& runtime, const CatchUpScan& scan,
               const FileInHand& lastuser)
      : runtime_(runtime), scan_(scan), lastuser_(lastuser) {}

  void Line(const char* bytes, size_t n, int64_t) override {
    if (!IsBlankLine(bytes, n)) Write(FieldsOfLine(bytes, n));
  }
  // A receiver's reception: those up to the second reading's start were
  // the first reading's before it.
  void Fax(const LogFields& fields) {
    if (++seen_ > scan_.start()) Write(fields);
  }
  // The block in progress kept, or, when the log could not be read to its
  // end, put back.
  void Ended(bool whole) override {
    EndBlock(runtime_, runtime_.files.lastuser, whole, kSiteWriteRecord);
  }
  int64_t written() const { return written_; }

 private:
  void Write(const LogFields& fields) {
    // Never more than the first reading counted, whatever was written to
    // the log since.
    if (written_ == scan_.count() || !scan_.Takes(fields)) return;
    const FileInHand reading = runtime_.in_hand;
    runtime_.in_hand = lastuser_;
    WriteHeld(runtime_, runtime_.files.lastuser,
              LastuserRecord(fields, scan_.YearOf(fields)), kSiteWriteRecord);
    if (++written_ % kBlockRecords == 0) Ended(true);
    runtime_.in_hand = reading;
  }

  Runtime& runtime_;
  const CatchUpScan& scan_;
  const FileInHand& lastuser_;
  int64_t written_ = 0;
  int64_t seen_ = 0;
};

// The log the run reads its faxes from, read whole as often as the run
// asks: FAXIN.LOG, open from the start of the run, from any line's end; or
// a receiver's log, opened for each reading and read from its start.
class RunLog {
 public:
  RunLog(Runtime& runtime, const CommandLine& command_line)
      : runtime_(runtime), command_line_(command_line) {}

  // FAXIN.LOG (at `path`) is opened first: a run without one touches no
  // Lastuser file.
  void Open(const Text& path) {
    if (command_line_.source != FaxSource::kBgfax) return;
    OpenFaxLog(runtime_, path);
    log_ = runtime_.in_hand;
  }
  // Every fax from `from` on (a line's end, or a reception's place) to
  // `scan`'s Line or Fax; up to the size the first reading saw.
  template <class Reader>
  void Read(Reader& reader, int64_t from) {
#if TROVANE_RECEIVERS
    if (command_line_.source != FaxSource::kBgfax) {
      struct Sink final : ReceptionSink {
        explicit Sink(Reader& r) : reader(r) {}
        void Reception(const LogFields& fields) override { reader.Fax(fields); }
        Reader& reader;
      } sink(reader);
      const ReceiverSource source =
          ReceiverOf(runtime_.platform.system, command_line_);
      skipped_ = ReadReceiverLog(runtime_, source.variable, source.path,
                                 source.reception, command_line_.device, &sink)
                     .malformed;
      reader.Ended(true);
      return;
    }
#endif
    runtime_.in_hand = log_;
    const int64_t end =
        ReadFaxLogLines(runtime_, from, from != 0, size_, reader);
    if (size_ == INT64_MAX) size_ = end;
  }
  // What the run's line says of a receiver's log: the lines skipped.
  Text Skipped() const {
#if TROVANE_RECEIVERS
    if (skipped_ != 0) return "; " + SkippedLine(command_line_, skipped_);
#endif
    return Text();
  }
  // FAXIN.LOG's faxes are numbered by their lines, a receiver's by their
  // place among its receptions.
  const char* unit() const {
    return command_line_.source == FaxSource::kBgfax ? "line" : "reception";
  }

 private:
  Runtime& runtime_;
  const CommandLine& command_line_;
  FileInHand log_;
  int64_t size_ = INT64_MAX;
  int64_t skipped_ = 0;
};

// What was appended (or would be), and by which rule: each part a pattern
// of its own, chosen by the run.
Text RunLine(const CatchUpScan& scan, int64_t newest, int64_t appended,
             const Text& file, bool dry_run, bool exists, const char* unit) {
  const CatchUpRule rule = scan.rule();
  const bool after_match = rule == CatchUpRule::kAfterMatch;
  // #0 the first record appended, #1 the last, #2 how many, #3 the record
  // matched or the newest, #4 the matched line.
  const int64_t numbers[] = {
      exists ? newest + 1 : 1, newest + appended, appended,
      after_match ? scan.matched_record() : newest, scan.matched_line()};
  static const char* const kUpToDate[] = {
      "Up to date: record #3 of @ is the log's last fax (% #4)",
      "Up to date: no fax in the log is later than record #3 of @",
      "Up to date: the log holds no fax"};
  static const char* const kRules[] = {
      " after record #3, the fax of the log's % #4",
      ": no record matches a log line, so the faxes later than record #3 were "
      "taken",
      ": no record matches a log line, and record #3 has no date to go by: "
      "the log's last fax",
      ", which held no records: the log's last fax"};
  Text line = dry_run ? "Dry run: " : "";
  if (appended == 0) {
    AppendPattern(line, kUpToDate[int(rule)], numbers, file, unit);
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
      numbers, file, unit);
  if (dry_run) line += kIfNotHeld;
  return line;
}

}  // namespace

Text NamedFile(Disk& disk, const DiskPath& prepared) {
  const Text host = disk.HostPathOf(prepared);
  return host == prepared.dos ? prepared.dos : prepared.dos + " (" + host + ")";
}

Text CatchUpRun(Runtime& runtime, const CommandLine& command_line) {
  const bool dry_run = command_line.dry_run;
  const Text lastuser_path =
      LastuserPath(runtime.platform.system, command_line.designator);
  RunLog log(runtime, command_line);
  log.Open(FaxLogPath(runtime.platform.system));
  auto records = std::make_unique<RecentRecords>();
  RecordWalk walk;
  AppendCheck check;
  bool exists = true;
  if (dry_run) {
    check = CheckLastuserFile(runtime, lastuser_path, 0, records.get());
    walk = check.walk;
    exists = check.exists;
  } else {
    // A short file is read under the append's hold, which others wait
    // for no longer than for a transfer. A longer one is read as far as
    // a look finds it holding nobody up, and under the hold only what
    // came since.
    const DiskPath prepared = PrepareLastuserPath(runtime, lastuser_path);
    OpenPreparedLastuserFile(runtime, prepared);
    RecordWalk ahead;
    if (runtime.files.lastuser.append_position > kReadUnderTheHold) {
      CloseFile(runtime, runtime.files.lastuser, kSiteCloseAll);
      ahead = WalkLastuserFileAhead(runtime, prepared, *records);
      OpenPreparedLastuserFile(runtime, prepared);
    }
    walk = WalkHeldRecords(runtime, *records, ahead);
  }
  const FileInHand lastuser = runtime.in_hand;

  CatchUpScan scan(*records, runtime.platform.system);
  log.Read(scan, 0);
  if (scan.lines() == 0) Raise(kInputPastEnd, kSiteReadLine);
  if (scan.NeedsDates()) {
    scan.ReadDates();
    log.Read(scan, 0);
  }
  ShowTransferSummary(runtime.console, scan.Shown());
  runtime.console.SetColours(7, 0);

  int64_t appended = scan.count();
  // Whether the records would fit, each counted at its longest.
  if (dry_run) {
    CheckRoomFor(runtime, check,
                 appended * int64_t(record_layout::kLongestRecord));
  }
  if (!dry_run && appended > 0) {
    RecordWriter writer(runtime, scan, lastuser);
    log.Read(writer, scan.start());
    appended = writer.written();
  }
  // Every record is in: the Lastuser file closes first, then the log.
  runtime.in_hand = lastuser;
  CloseAll(runtime, kSiteCloseAll);
  return RunLine(scan, walk.records, appended,
                 NamedFile(runtime.platform.disk, lastuser.Prepared()), dry_run,
                 exists, log.unit()) +
         log.Skipped();
}

}  // namespace trovane
