/*
 * Turns the command line's fax source into the variable, log path and line reader for a receiver's
 * log, and words the count of lines skipped.
 */
#include "app/fax_source.h"

#include "runtime/environment.h"
#if TROVANE_RECEIVERS
#include "faxlog/hylafax_log.h"
#include "faxlog/mgetty_log.h"
#endif

namespace trovane {

#if TROVANE_RECEIVERS
ReceiverSource ReceiverOf(System& system, const CommandLine& command_line) {
  if (command_line.source == FaxSource::kHylafax) {
    return {"HYLAFAX", BuildHylafaxLogPath(VariableValue(system, "HYLAFAX")),
            HylafaxReception};
  }
  // Any source but kHylafax ends here, kBgfax too, so RunLog::Read rules that one out before it
  // calls.
  return {"MGETTY_LOG",
          BuildMgettyLogPath(VariableValue(system, "MGETTY_LOG"),
                             command_line.device),
          MgettyReceptionOnDevice};
}
#endif

Text SkippedLine(const CommandLine& command_line, int64_t skipped) {
  // A count of 1 gives "1 line", 0 would give "0 lines".
  return "skipped " + DecimalText(skipped) +
         (skipped == 1 ? " line" : " lines") + " of the " +
         FaxSourceName(command_line.source) + " log not of its format";
}

}  // namespace trovane
