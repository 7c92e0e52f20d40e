#include "runtime/diagnosis.h"

#include "base/messages.h"
#include "console/console.h"
#include "runtime/close.h"
#include "runtime/file_errors.h"
#include "runtime/file_in_hand.h"

namespace trovane {
namespace {

// DOS 2.10 as DOS compares versions: major * 256 + minor.
constexpr int kOldestVersion = 0x020A;
// Written with the DOS line end before it and none after it.
constexpr char kTooOld[] = "\r\nRequires DOS 2.10 or later";

constexpr char kProgramName[] = "trovane: ";

// Control bytes would act on the terminal or split the line in a log.
void AppendShown(Text& line, const Text& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line += '<';
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
      line += '>';
    } else {
      line += c;
    }
  }
}

// DOS line end: CR LF.
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kPrompt = "Hit any key to return to system";

constexpr int kHighestExitCode = 255;

// The run's line on standard error for `words`: the task it is for, the
// file in hand, the host's line end (FailureLine).
Text RunFailureLine(const Runtime& runtime, const Text& words) {
  return FailureLine(runtime.in_hand, runtime.platform.disk, words,
                     runtime.platform.system.HostLineEnd(),
                     runtime.task.view());
}

void ReportLineEnd(Console& console) {
  console.WriteStandardOutput(kLineEnd);
  console.MoveCursorForLineEnd();
}

// Closes every open file once, in the close step's order (OpenFiles). A
// file that fails to close is reported and then counts as closed: it is
// never tried a second time, so each file adds at most one report.
void CloseEveryFile(Runtime& runtime, CallSite site) {
  for (int i = 0; i < OpenFiles::kCount; ++i) {
    OpenFile& file = *runtime.files.InClosingOrder(i);
    if (!file.open) continue;
    Outcome closed = Attempt([&] { CloseFile(runtime, file, site); });
    if (closed.done()) continue;
    // The report names what went wrong now, at the place where the run
    // failed in the first place.
    if (closed.failed()) WriteFailureReport(runtime, closed.number, site);
    // A file its failure left open is given back without another word and
    // without writing anything more, so that it is not held against other
    // programs while the prompt waits.
    file.Release(runtime.platform.disk);
  }
}

// Holds the report on the screen until a key is pressed. Keys typed before
// the prompt could be read, or during the pause, are thrown away first, so
// that only a key pressed after it dismisses it.
void KeyPrompt(Console& console, Platform& platform) {
  ReportLineEnd(console);
  console.WriteStandardOutput(kPrompt);
  platform.system.ShortPause();
  platform.keyboard.DiscardTypeAhead();
  console.Present();
  platform.keyboard.WaitKey();
  ReportLineEnd(console);
}

// The file that was to be put back as it was is longer than it was: part
// of the run's bytes stayed in it, and the BBS that reads it must be told.
// Standard error gets it where it is not the screen's terminal; on DOS it
// goes there on the console too, through DOS, right after the report, as
// DOS keeps the report's output position itself.
void WriteUncutLine(const Runtime& runtime) {
  System& system = runtime.platform.system;
  const bool on_screen = system.StderrIsScreen();
  if (!on_screen || system.HasCharacterOutput()) {
    const Diagnosis::UncutFile& uncut = runtime.diagnosis.uncut;
    Text words;
    if (uncut.size < 0) {
      words = "could not be put back as it was (";
      words += DecimalText(uncut.old_size);
      words += " bytes): part of the run's record may be in it";
    } else {
      words = "not put back as it was: ";
      words += DecimalText(uncut.size);
      words += " bytes long, was ";
      words += DecimalText(uncut.old_size);
    }
    const char* line_end = system.HostLineEnd();
    const Text line = RunFailureLine(runtime, words);
    // On the screen the line stands at the logical cursor and may take
    // more than one row: the cursor follows every row it takes.
    if (on_screen) runtime.console.PlaceScreenLine();
    system.WriteStderr(line.data(), line.size());
    if (on_screen) {
      size_t end = 0;
      while (line_end[end] != 0) ++end;
      runtime.console.MoveCursorForScreenLine(line.size() - end);
    }
  }
}

}  // namespace

void WriteFailureReport(Runtime& runtime, int number, CallSite site) {
  ReportLineEnd(runtime.console);
  const Text message = ErrorText(number);
  Text line = message;
  line += " in ";
  line += "module ";
  line += kModuleName;
  line += " at address ";
  line += FormatCallSite(site);
  runtime.console.WriteStandardOutput(line);
  ReportLineEnd(runtime.console);
  // A script that sends standard output away, or a scheduler's log, would
  // keep nothing of the report but the exit code; standard error is told
  // which file it was. Where standard error is the screen's own terminal,
  // the report is already there. The host's own reason follows the message
  // where it adds something ("Permission denied (Read-only file system)");
  // the screen's report stays the program's own.
  System& system = runtime.platform.system;
  if (!system.StderrIsScreen()) {
    Text words = message;
    const Text reason =
        runtime.platform.disk.HostReason(runtime.diagnosis.cause);
    if (!reason.empty()) {
      words += " (";
      words += reason;
      words += ')';
    }
    // The failure came after the record was written and committed: a
    // script that runs the transfer again would add it twice.
    if (runtime.diagnosis.record_in) words += "; the record was written";
    const Text diagnostic = RunFailureLine(runtime, words);
    system.WriteStderr(diagnostic.data(), diagnostic.size());
  }
  runtime.diagnosis.cause = DosError();
  runtime.diagnosis.record_in = false;
  if (runtime.diagnosis.uncut.noted) {
    WriteUncutLine(runtime);
    runtime.diagnosis.uncut = Diagnosis::UncutFile();
  }
}

StartUp StartUpCheck(Runtime& runtime) {
  System& system = runtime.platform.system;
  DosVersion version = system.Version();
  runtime.version = version;
  // DOS 1.x has no handles to write a refusal to.
  if (version.major < 2) return StartUp::kEnd;
  if (version.Packed() < kOldestVersion) {
    // The console flags are not settled yet: straight to handle 1.
    system.WriteStdout(kTooOld, sizeof kTooOld - 1);
    return StartUp::kEnd;
  }
  system.InterceptDeviceErrors(true);
  runtime.console.SettleFlags();
  runtime.diagnosis.saved_break_checking = system.BreakChecking();
  // Nothing the run does should be cut short by Ctrl-Break.
  system.SetBreakChecking(false);
  return StartUp::kRun;
}

Text FailureLine(const FileInHand& in_hand, Disk& disk, const Text& message,
                 const char* line_end, std::string_view task) {
  Text line = kProgramName;
  if (!task.empty()) {
    line += "task ";
    AppendShown(line, Text(task));
    line += ": ";
  }
  if (!in_hand.empty()) {
    const Text path = in_hand.Path();
    AppendShown(line, path);
    if (in_hand.cut) line += "...";
    line += " (";
    if (in_hand.prepared) {
      const Text host = disk.HostPathOf(in_hand.Prepared());
      if (host != path) {
        AppendShown(line, host);
        line += ", ";
      }
    }
    line += "from ";
    line += in_hand.source;
    line += "): ";
  }
  line += message;
  line += line_end;
  return line;
}

void StartTextRun(Runtime& runtime) {
  runtime.version = runtime.platform.system.Version();
  runtime.platform.system.InterceptDeviceErrors(true);
}

void EndTextRun(Runtime& runtime, const Text& problem) {
  System& system = runtime.platform.system;
  if (!problem.empty()) {
    const Text line = RunFailureLine(runtime, problem);
    system.WriteStderr(line.data(), line.size());
  }
  runtime.in_hand.Forget();
  system.InterceptDeviceErrors(false);
}

int FatalStop(Runtime& runtime, int number, CallSite site) {
  WriteFailureReport(runtime, number, site);
  CloseEveryFile(runtime, site);
  if (runtime.console.stdin_is_console() &&
      runtime.console.stdout_is_console()) {
    KeyPrompt(runtime.console, runtime.platform);
  }
  RestoreStartUpState(runtime);
  return ExitCodeOf(number);
}

int ExitCodeOf(int number) {
  return (number >= 1 && number <= kHighestExitCode) ? number
                                                     : kHighestExitCode;
}

void RestoreStartUpState(Runtime& runtime) {
  runtime.platform.system.SetBreakChecking(
      runtime.diagnosis.saved_break_checking);
  runtime.platform.system.InterceptDeviceErrors(false);
  runtime.console.Restore();
}

}  // namespace trovane
