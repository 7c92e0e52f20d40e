#include "app/program.h"

#include "app/catch_up.h"
#include "app/transfer_summary.h"
#include "app/usage_screen.h"
#include "app/version.h"
#include "base/failure.h"
#include "base/messages.h"
#include "console/console.h"
#include "faxlog/fax_log.h"
#include "faxlog/log_fields.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_path.h"
#include "lastuser/lastuser_record.h"
#include "lastuser/lastuser_records.h"
#include "lastuser/record_year.h"
#include "runtime/close.h"
#include "runtime/diagnosis.h"
#include "runtime/environment.h"
#include "runtime/file_errors.h"
#include "runtime/file_in_hand.h"

namespace trovane {
namespace {

// The exit code of a command line the program does not take.
constexpr int kExitCallRefused = 2;
// The exit code of a listing of a file that is not whole records.
constexpr int kExitNotWholeRecords = 1;

// Output to standard output that did not arrive: one line on standard
// error, `before` and `after` around the reason in the host's words where
// it has them ("No space left on device"). Returns the exit code of the
// failure's number.
int ReportOutputFailure(Platform& platform, const DosError& error,
                        const char* before, const char* after = "") {
  System& system = platform.system;
  const int number = OutputFailureNumber(error, system.Version());
  Text line = "trovane: ";
  line += before;
  const Text reason = platform.disk.HostReason(error);
  line += reason.empty() ? ErrorText(number) : reason;
  line += after;
  line += system.HostLineEnd();
  system.WriteStderr(line.data(), line.size());
  return ExitCodeOf(number);
}

// A run whose whole answer is its output (a listing, a dry run, the help
// text, the version): output that did not arrive fails it, as the
// system's own tools say it ("write error: No space left on device"),
// with the failure's number as its exit code.
int FailedOutput(Platform& platform, const DosError& error) {
  return ReportOutputFailure(platform, error, "write error: ");
}

void TransferRun(Runtime& runtime, const Text& designator) {
  // Both paths are built the same way: from the variable's value, by the
  // layer that reads the file.
  LogFields fields = ExtractLogFields(
      ReadFaxLog(runtime, FaxLogPath(runtime.platform.system)));
  ShowTransferSummary(runtime.console, fields);
  OpenLastuserFile(runtime, LastuserPath(runtime.platform.system, designator));
  WriteLastuserRecord(runtime, fields);
  runtime.console.SetColours(7, 0);
  // The record reaches the disk here, in one write.
  CloseAll(runtime, kSiteCloseAll);
}

// What a dry run says it would have done, on one line.
Text DryRunLine(Disk& disk, const AppendCheck& check, size_t record_bytes) {
  const int64_t numbers[] = {int64_t(record_bytes), check.walk.records + 1,
                             check.position};
  const char* pattern =
      "Dry run: would append #0 bytes at byte #2 of @, which does not hold "
      "whole records";
  if (!check.exists) {
    pattern = "Dry run: would create @ with record 1 (#0 bytes)";
  } else if (!check.walk.not_records &&
             check.walk.whole_end == check.position) {
    pattern = "Dry run: would append record #1 (#0 bytes) to @";
  }
  // The file's own bytes before the append are not whole records in the
  // first pattern, so the new one has no number among them.
  Text line;
  AppendPattern(line, pattern, numbers, NamedFile(disk, check.prepared));
  if (check.exists) line += kIfNotHeld;
  return line;
}

// Everything a transfer does up to the write: the log read and cut, the
// summary shown, the Lastuser file checked as the append would open it.
// Then one line, for after the screen, says what the transfer would have
// done. Nothing is made, written or changed.
Text DryRun(Runtime& runtime, const Text& designator) {
  LogFields fields = ExtractLogFields(
      ReadFaxLog(runtime, FaxLogPath(runtime.platform.system)));
  ShowTransferSummary(runtime.console, fields);
  const size_t record_bytes =
      LastuserRecord(fields,
                     RecordYearToday(runtime.platform.system, fields.Field1))
          .size();
  const AppendCheck check = CheckLastuserFile(
      runtime, LastuserPath(runtime.platform.system, designator),
      int64_t(record_bytes));
  runtime.console.SetColours(7, 0);
  CloseAll(runtime, kSiteCloseAll);
  return DryRunLine(runtime.platform.disk, check, record_bytes);
}

void UsageRun(Console& console, const CommandLine& command_line) {
  ShowUsageScreen(console, command_line.asks_help ? UsageScreen::kHelp
                                                  : UsageScreen::kNoTask);
  WaitForKey(console);
}

// The whole answer of a run that is its output, on standard output.
int WriteAnswer(Platform& platform, const Text& text) {
  const DosError error = platform.system.WriteStdout(text.data(), text.size());
  return error.ok() ? 0 : FailedOutput(platform, error);
}

// One plain line on standard output, the host's own line end after it:
// what a script that asks for the version reads back. The screen is not
// touched.
int VersionRun(Platform& platform) {
  return WriteAnswer(platform,
                     kVersionLine + Text(platform.system.HostLineEnd()));
}

// A request for help (--help, -h, /?) where standard output is not the
// screen: a pager or a file wants the text, in the host's encoding, and
// nobody is there to press a key. The screen is not touched. A run without
// an argument stays the usage screen wherever its output goes.
bool HelpAsText(System& system, const CommandLine& command_line) {
  return command_line.request == Request::kUsage && command_line.asks_help &&
         !system.StdoutIsConsole();
}

int HelpTextRun(Platform& platform) {
  System& system = platform.system;
  return WriteAnswer(platform, system.HostText(HelpText(system.HostLineEnd())));
}

// The listing's lines, gathered a few KiB at a time and written out while
// the file is read (which holds nobody up), so that a listing of any
// length needs no more memory than a short one. Output that does not
// arrive ends the listing.
class ListingLines final : public RecordSink {
 public:
  explicit ListingLines(System& system) : system_(system) {}
  void Record(int64_t number, const char* bytes, size_t length) override {
    lines_ += RecordLine(number, bytes, length);
    lines_ += system_.HostLineEnd();
    if (lines_.size() >= kGathered) Flush();
    if (!failure_.ok()) {
      Raise(OutputFailureNumber(failure_, system_.Version()), kSiteCloseAll);
    }
  }
  // Never raises: the lines read before a failure are written after it.
  void Flush() override {
    if (lines_.empty()) return;
    if (failure_.ok()) {
      const Text text = system_.HostText(lines_);
      failure_ = system_.WriteStdout(text.data(), text.size());
    }
    lines_.clear();
  }
  const DosError& failure() const { return failure_; }

 private:
  static constexpr size_t kGathered = 4096;
  System& system_;
  Text lines_;
  DosError failure_;
};

// The records of a task's Lastuser file, one line each, on standard
// output; no screen, no key wait. What is wrong with the file, or a
// failure, is one line on standard error naming the file.
int ListRun(Runtime& runtime, const Text& designator) {
  System& system = runtime.platform.system;
  StartTextRun(runtime);
  ListingLines lines(system);
  RecordWalk walk;
  Outcome run = Attempt([&] {
    walk = ListLastuserFile(
        runtime, LastuserPath(runtime.platform.system, designator), lines);
  });
  if (run.failed()) {
    // The file is given back unread.
    runtime.files.lastuser.Release(runtime.platform.disk);
  }
  // The lines read before a failure are written.
  lines.Flush();
  int code = 0;
  Text problem;
  if (!lines.failure().ok()) {
    // Lines that did not arrive: that, not the file, is what went wrong.
    code = FailedOutput(runtime.platform, lines.failure());
  } else if (run.failed()) {
    problem = ErrorText(run.number);
    code = ExitCodeOf(run.number);
  } else if (walk.not_records) {
    problem = walk.whole_end == 0 ? Text("not Lastuser records")
                                  : "not Lastuser records from byte " +
                                        DecimalText(walk.whole_end) + " on";
    code = kExitNotWholeRecords;
  } else if (walk.whole_end < walk.end) {
    problem = "the last " + DecimalText(walk.end - walk.whole_end) +
              " bytes are not a whole record";
    code = kExitNotWholeRecords;
  }
  EndTextRun(runtime, problem);
  return code;
}

// A command line the program does not take: one line on standard error,
// wherever it goes, and nothing else. Exit code 2, as for any program
// called wrongly.
int RefusedRun(System& system, const char* refusal, const char* name = "",
               const char* after = "") {
  Text line = "trovane: ";
  line += refusal;
  line += name;
  line += after;
  line += system.HostLineEnd();
  system.WriteStderr(line.data(), line.size());
  return kExitCallRefused;
}

// The run's own line, after the screen: plain text in the host's
// encoding and line end, which a terminal wraps as it wraps any line, on
// a line of its own after the redirected screen's last bytes.
DosError WriteRunLine(Runtime& runtime, const Text& line) {
  System& system = runtime.platform.system;
  Text text = runtime.console.stdout_is_console() ? "" : system.HostLineEnd();
  text += system.HostText(line);
  text += system.HostLineEnd();
  return system.WriteStdout(text.data(), text.size());
}

// A run whose whole answer is its output: every run but the transfer
// itself.
bool AnswersWithOutput(const CommandLine& command_line) {
  return command_line.request != Request::kTransfer || command_line.dry_run;
}

}  // namespace

void MainSequence(Runtime& runtime, const CommandLine& command_line,
                  Text* run_line) {
  runtime.console.SetColours(7, 0);
  runtime.console.ClearScreen();
  if (command_line.request == Request::kTransfer) {
    if (command_line.catch_up) {
      *run_line =
          CatchUpRun(runtime, command_line.designator, command_line.dry_run);
    } else if (command_line.dry_run) {
      *run_line = DryRun(runtime, command_line.designator);
    } else {
      TransferRun(runtime, command_line.designator);
    }
  } else {
    UsageRun(runtime.console, command_line);
  }
}

int RunOnPlatform(Platform& platform) {
  // The console and the open files live outside every attempt of the run,
  // so a failure never closes or draws behind the fatal stop's back.
  Console console(platform);
  OpenFiles files;
  Runtime runtime{platform, console, files};
  return RunProgram(runtime);
}

int RunProgram(Runtime& runtime) {
  // The command line is read once, here, outside every attempt: what it
  // holds is given back however the run ends.
  const CommandLine command_line =
      ReadCommandLine(runtime.platform.system.CommandTail());
  runtime.task.Assign(command_line.designator);
  // Refused before anything is read, written or drawn.
  System& system = runtime.platform.system;
  if (command_line.request == Request::kRefused) {
    return RefusedRun(system, command_line.refusal.c_str());
  }
  // What the command line takes but the program does not do yet is
  // refused as a wrong call is.
  if (command_line.source != FaxSource::kBgfax) {
    return RefusedRun(system, "--from ", FaxSourceName(command_line.source),
                      " is not built yet");
  }
  const bool help_as_text = HelpAsText(system, command_line);
  // Every run but the transfer is its output: a reader of standard output
  // that goes away (`| head`) ends it, as it ends any filter. A transfer
  // goes on to its end, so that a record once in is never followed by an
  // exit code that says otherwise.
  if (AnswersWithOutput(command_line)) system.EndRunOnClosedOutput();
  // Before the start-up check: asking for the version changes nothing in
  // the system's state and nothing on the screen.
  if (command_line.request == Request::kVersion)
    return VersionRun(runtime.platform);
  // A listing is lines of text, as the version is: the screen is not
  // touched.
  if (command_line.request == Request::kList) {
    return ListRun(runtime, command_line.designator);
  }
  if (help_as_text) return HelpTextRun(runtime.platform);
  if (StartUpCheck(runtime) == StartUp::kEnd) return kExitMachineTooOld;
  // Redirected input running out during the key wait is a normal end.
  Text run_line;
  Outcome run =
      Attempt([&] { MainSequence(runtime, command_line, &run_line); });
  if (!run.failed()) {
    // Both runs have closed everything by now; this only guards the rule
    // that no file outlives the run.
    run = Attempt([&] { CloseAll(runtime, kSiteCloseAll); });
  }
  int code = 0;
  if (run.failed()) {
    code = FatalStop(runtime, run.number, run.site);
  } else {
    RestoreStartUpState(runtime);
  }
  // Everything gathered for standard output has been handed over by now.
  DosError output = runtime.console.OutputFailure();
  if (output.ok() && !run_line.empty()) {
    output = WriteRunLine(runtime, run_line);
  }
  if (output.ok()) return code;
  // A run that failed has said why on its own line, and keeps its number.
  if (code != 0) return code;
  if (AnswersWithOutput(command_line)) {
    return FailedOutput(runtime.platform, output);
  }
  // A transfer keeps its exit code: its record is in, and a script that
  // ran it again would put the record in twice.
  ReportOutputFailure(runtime.platform, output,
                      "the screen text could not be written (",
                      command_line.catch_up ? "); the records were written"
                                            : "); the record was written");
  return code;
}

}  // namespace trovane
