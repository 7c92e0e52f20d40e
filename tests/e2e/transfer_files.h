// What the end-to-end runs on real files expect, worked out here from the
// file formats alone and not with the program's code: the last line of a
// log read the DOS way, the fields cut from it, the Lastuser record they
// make, the failure reports in the program's output, and a file's bytes
// and modification time to show that a run left it alone.
#ifndef TROVANE_TESTS_E2E_TRANSFER_FILES_H_
#define TROVANE_TESTS_E2E_TRANSFER_FILES_H_

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "run_binary.h"
#include "tmux_harness.h"

namespace trovane::e2e {

// A last line of 79 bytes laid out as BGFAX writes its entries, which gives
// every field its full length.
extern const std::string kSampleLine;
// A log of two lines ending in kSampleLine, CR LF after each.
std::string SampleLog();

// How reading a log ends.
struct LogReading {
  enum Outcome { kLastLine, kPastEnd, kLineTooLong } outcome = kLastLine;
  std::string line;  // for kLastLine
};

// Reads a log byte by byte: lines end in CR or CR LF, an LF stays in the
// line (and so does a CR right after it), NULs vanish, the first 1Ah ends
// the data; at least two lines; a line of 32,767 bytes or more is refused.
LogReading ReadLogPlainly(const std::string& log);

// The error number each reading ends with: 0, 62 or 5.
int ExitCodeFor(const LogReading& reading);

// The year a record gives the fax of `field1` today: that of the latest
// date with its month and day that is not after today's local date; this
// year for a Field1 that is no such date.
int YearFor(const std::string& field1);

// The Lastuser record for a last line, with the year YearFor gives it.
std::string RecordFor(const std::string& line);

// The messages of the failure reports in a run's standard output, in order
// ("\r\n<message> in module TROVANE  at address SSSS:OOOO\r\n" each).
std::vector<std::string> Reports(const std::string& out);

// The line a failed run writes to standard error when it is not the
// screen's terminal: "trovane: task ", the task, ": ", the prepared DOS
// path of the file at `host_path` (upper case), its host path, where the
// path came from, the message, LF.
std::string FailureLineFor(const std::string& host_path,
                           const std::string& source,
                           const std::string& message,
                           const std::string& task = "01");
inline const std::string kFromMcmail = "MCMAIL and the task argument";

// Whether standard error holds just one failure line for `message`,
// whatever file it names.
bool IsOneFailureLine(const std::string& err, const std::string& message);

// How many copies of `record` the file's bytes are, back to back; nullopt
// when they are anything else.
std::optional<size_t> CopiesOf(const std::string& bytes,
                               const std::string& record);

// A file's bytes and modification time, to compare before and after a run.
struct FileStamp {
  bool exists = false;
  std::string bytes;
  timespec modified{};
  bool operator==(const FileStamp& other) const;
};
FileStamp StampOf(const std::string& path);

// A scratch tree for transfer runs: bgfax/ holds the log, mcmail/ the
// Lastuser file; Options() gives the environment that names them.
class TransferDirs {
 public:
  TransferDirs();

  const std::string& root() const { return scratch_.path(); }
  std::string bgfax() const { return root() + "/bgfax"; }
  std::string mcmail() const { return root() + "/mcmail"; }
  std::string log() const { return bgfax() + "/FAXIN.LOG"; }
  std::string lastuser() const { return mcmail() + "/MCMAIL1.INH"; }

  void WriteLog(const std::string& bytes) const;
  // Task 01, BGFAX and MCMAIL naming the two directories.
  RunOptions Options() const;

 private:
  ScratchDir scratch_;
};

}  // namespace trovane::e2e

#endif  // TROVANE_TESTS_E2E_TRANSFER_FILES_H_
