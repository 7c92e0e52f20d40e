#include "app/program.h"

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
#include "runtime/close.h"
#include "runtime/environment.h"
#include "runtime/fatal_stop.h"
#include "runtime/start_up.h"

namespace trovane {
namespace {

// The exit code of a command line the program does not take.
constexpr int kExitCallRefused = 2;

// The value of an environment variable, empty when it is absent. Looked up
// when it is needed, so that the environment is not held while a file is
// read.
Text VariableValue(Runtime& runtime, const char* name) {
  return LookUpEnvironment(runtime.platform.system.Environment(), name);
}

void TransferRun(Runtime& runtime, const Text& designator) {
  // Both paths are built the same way: from the variable's value, by the
  // layer that reads the file.
  LogFields fields = ExtractLogFields(
      ReadFaxLog(runtime, BuildFaxLogPath(VariableValue(runtime, "BGFAX"))));
  ShowTransferSummary(runtime.console, fields);
  OpenLastuserFile(
      runtime, BuildLastuserPath(VariableValue(runtime, "MCMAIL"), designator));
  WriteLastuserRecord(runtime, fields);
  runtime.console.SetColours(7, 0);
  // The record reaches the disk here, in one write.
  CloseAll(runtime, kSiteCloseAll);
}

void UsageRun(Runtime& runtime) {
  ShowUsageScreen(runtime.console);
  WaitForKey(runtime.console);
}

// One plain line on standard output, the host's own line end after it:
// what a script that asks for the version reads back. The screen is not
// touched.
void VersionRun(System& system) {
  Text line = kVersionLine;
  line += system.HostLineEnd();
  system.WriteStdout(line.data(), line.size());
}

// A request for help (--help, -h, /?) where standard output is not the
// screen: a pager or a file wants the text, in the host's encoding, and
// nobody is there to press a key. The screen is not touched. A run without
// an argument stays the usage screen wherever its output goes.
bool HelpAsText(System& system, const CommandLine& command_line) {
  return command_line.request == Request::kUsage && command_line.asks_help &&
         !system.StdoutIsConsole();
}

void HelpTextRun(System& system) {
  const Text text = system.HostText(UsageText(system.HostLineEnd()));
  system.WriteStdout(text.data(), text.size());
}

// A command line the program does not take: one line on standard error,
// wherever it goes, and nothing else. Exit code 2, as for any program
// called wrongly.
int RefusedRun(System& system, const CommandLine& command_line) {
  Text line = "trovane: ";
  line += command_line.refusal;
  line += system.HostLineEnd();
  system.WriteStderr(line.data(), line.size());
  return kExitCallRefused;
}

}  // namespace

void MainSequence(Runtime& runtime, const CommandLine& command_line) {
  runtime.console.SetColours(7, 0);
  runtime.console.ClearScreen();
  if (command_line.request == Request::kTransfer) {
    TransferRun(runtime, command_line.designator);
  } else {
    UsageRun(runtime);
  }
}

int RunOnPlatform(Platform& platform) {
  // The console and the channel table live outside every attempt of the
  // run, so a failure never closes or draws behind the fatal stop's back.
  Console console(platform);
  Channels channels;
  Runtime runtime{platform, console, channels};
  return RunProgram(runtime);
}

int RunProgram(Runtime& runtime) {
  // The command line is read once, here, outside every attempt: what it
  // holds is given back however the run ends.
  const CommandLine command_line =
      ReadCommandLine(runtime.platform.system.CommandTail());
  // Before the start-up check: asking for the version changes nothing in
  // the system's state and nothing on the screen.
  // Refused before anything is read, written or drawn.
  if (command_line.request == Request::kRefused) {
    return RefusedRun(runtime.platform.system, command_line);
  }
  if (command_line.request == Request::kVersion) {
    VersionRun(runtime.platform.system);
    return 0;
  }
  if (HelpAsText(runtime.platform.system, command_line)) {
    HelpTextRun(runtime.platform.system);
    return 0;
  }
  if (StartUpCheck(runtime) == StartUp::kEnd) return 0;
  // Redirected input running out during the key wait is a normal end.
  Outcome run = Attempt([&] { MainSequence(runtime, command_line); });
  if (!run.failed()) {
    // Both runs have closed everything by now; this only guards the rule
    // that no file outlives the run.
    run = Attempt([&] { CloseAll(runtime, kSiteCloseAll); });
  }
  if (run.failed()) return FatalStop(runtime, run.number, run.site);
  RestoreStartUpState(runtime);
  return 0;
}

}  // namespace trovane
