// trovane --catch-up on real files: every fax of the log after the last one
// the Lastuser file holds goes in once, in log order, whatever came between
// two runs (bursts, a rotated log, the mailer's own records, blank lines, a
// file cut short), with runs at once, beside plain runs and a writer of the
// log, on a disk that fills up at any byte, under signals at any moment,
// and for a log of any length in a few MiB; in a terminal and redirected;
// and the README's watcher loop run for real.
//
// The records expected come from catch_up_files.h: from the file formats,
// with the year a plain run gives the same date.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "catch_up_files.h"
#include "host_tools.h"
#include "mounts.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

using std::chrono::milliseconds;

// The catch-up's own line: the last of its output, after the screen text.
std::string RunLine(const std::string& out) {
  if (out.size() < 2 || out.back() != '\n') return "";
  const size_t before = out.rfind('\n', out.size() - 2);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  return out.substr(start, out.size() - 1 - start);
}

// The Lastuser file as the run's line names it: the DOS path, then the
// host's.
std::string Named(const TransferDirs& dirs) {
  std::string dos = DosPath(dirs.lastuser());
  for (char& c : dos) c = char(toupper(static_cast<unsigned char>(c)));
  return dos + " (" + dirs.lastuser() + ")";
}

// `pattern` with each "@" the named file.
std::string Filled(const std::string& pattern, const TransferDirs& dirs) {
  std::string line;
  for (char c : pattern) {
    if (c == '@') {
      line += Named(dirs);
    } else {
      line += c;
    }
  }
  return line;
}

RunOptions CatchUp(const TransferDirs& dirs) {
  RunOptions options = dirs.Options();
  options.args = {"--catch-up", "01"};
  return options;
}

// ---- bursts between runs ----

// Faxes come one to five at a time between two runs: each run appends just
// those, in log order, and a run with nothing new appends nothing and
// touches nothing.
TEST(CatchUpE2eTest, EveryFaxOfEachBurstArrivesOnceAndInOrder) {
  TransferDirs dirs;
  std::vector<std::string> lines = Faxes(0, 1);
  dirs.WriteLog(LogOf(lines));
  RunResult first = RunTrovane(CatchUp(dirs));
  ASSERT_EQ(first.exit_code, 0) << first.Describe();
  EXPECT_EQ(first.err, "");
  // A file that is not there yet takes the log's last fax only.
  EXPECT_EQ(ReadFile(dirs.lastuser()), Record(lines[1]));
  EXPECT_EQ(RunLine(first.out),
            Filled("Caught up: record 1 (1 fax) appended to @, which held no "
                   "records: the log's last fax",
                   dirs));
  int n = 2;
  size_t records = 1;
  for (int burst : {1, 2, 3, 4, 5, 3, 1, 5}) {
    SCOPED_TRACE("a burst of " + std::to_string(burst));
    for (int i = 0; i < burst; ++i) lines.push_back(FaxLine(n++));
    dirs.WriteLog(LogOf(lines));
    const RunResult run = RunTrovane(CatchUp(dirs));
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Reports(run.out), std::vector<std::string>{});
    ASSERT_EQ(ReadFile(dirs.lastuser()), Records(lines, 1));
    // The summary shows the newest fax appended.
    EXPECT_NE(run.out.find(lines.back().substr(32, 11)), std::string::npos);
    const std::string appended =
        burst == 1 ? "record " + std::to_string(records + 1) + " (1 fax)"
                   : "records " + std::to_string(records + 1) + " to " +
                         std::to_string(records + burst) + " (" +
                         std::to_string(burst) + " faxes)";
    EXPECT_EQ(
        RunLine(run.out),
        Filled("Caught up: " + appended + " appended to @ after record " +
                   std::to_string(records) + ", the fax of the log's line " +
                   std::to_string(lines.size() - burst),
               dirs));
    records += burst;
  }
  // Nothing new: nothing appended, the file's bytes and time as they were,
  // and exit code 0.
  const FileStamp before = StampOf(dirs.lastuser());
  for (int again = 0; again < 2; ++again) {
    const RunResult run = RunTrovane(CatchUp(dirs));
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(StampOf(dirs.lastuser()), before);
    EXPECT_EQ(RunLine(run.out),
              Filled("Up to date: record " + std::to_string(records) +
                         " of @ is the log's last fax (line " +
                         std::to_string(lines.size()) + ")",
                     dirs));
  }
}

// In a terminal: the summary of the newest fax appended on the screen,
// the run's line below the frame, the cursor after it.
TEST(CatchUpE2eTest, InATerminalTheLineStandsBelowTheSummaryOfTheNewestFax) {
  TROVANE_SKIP_WITHOUT_TMUX();
  TransferDirs dirs;
  const std::vector<std::string> lines = Faxes(10, 14);
  dirs.WriteLog(LogOf(lines));
  WriteFile(dirs.lastuser(), Records(lines, 0, 2));
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(
      Trovane({"--catch-up", "01"}),
      {"BGFAX=" + DosPath(dirs.bgfax()), "MCMAIL=" + DosPath(dirs.mcmail())}));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0);
  const PaneScreen s = tmux.Capture();
  EXPECT_EQ(s.RowBytes(1, 1, 5), "-----");
  EXPECT_EQ(s.RowBytes(5, 1, 5), "-----");
  std::string summary;
  for (int row = 1; row <= 5; ++row) summary += s.RowBytes(row);
  EXPECT_NE(summary.find("FAX0014.FAX"), std::string::npos) << tmux.Dump();
  EXPECT_EQ(summary.find("FAX0013.FAX"), std::string::npos) << tmux.Dump();
  const std::string line = Filled(
      "Caught up: records 3 to 5 (3 faxes) appended to @ after record "
      "2, the fax of the log's line 2",
      dirs);
  std::string shown;
  const int rows = int((line.size() + 79) / 80);
  for (int row = 6; row < 6 + rows; ++row) shown += s.RowBytes(row);
  EXPECT_EQ(shown.substr(0, line.size()), line) << tmux.Dump();
  EXPECT_EQ(s.cursor_row, 6 + rows);
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(ReadFile(dirs.lastuser()), Records(lines));
}

// A terminal narrower than the screen: the line is whole, wrapped by the
// terminal below what the screen shows, whatever the width.
TEST(CatchUpE2eTest, InANarrowTerminalTheLineIsWhole) {
  TROVANE_SKIP_WITHOUT_TMUX();
  for (int width : {40, 61}) {
    SCOPED_TRACE(width);
    TransferDirs dirs;
    const std::vector<std::string> lines = Faxes(10, 12);
    dirs.WriteLog(LogOf(lines));
    WriteFile(dirs.lastuser(), Record(lines[0]));
    TmuxSession tmux(width, 25);
    ASSERT_TRUE(tmux.Start(Trovane({"--catch-up", "01"}),
                           {"BGFAX=" + DosPath(dirs.bgfax()),
                            "MCMAIL=" + DosPath(dirs.mcmail())}));
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
    EXPECT_EQ(tmux.ExitStatus(), 0);
    const PaneScreen s = tmux.Capture();
    std::string shown;
    for (int row = 1; row <= s.height; ++row) shown += s.RowBytes(row);
    const std::string line = Filled(
        "Caught up: records 2 to 3 (2 faxes) appended to @ after "
        "record 1, the fax of the log's line 1",
        dirs);
    EXPECT_NE(shown.find(line), std::string::npos) << tmux.Dump();
    EXPECT_EQ(s.cursor_col, 1);
    EXPECT_EQ(ReadFile(dirs.lastuser()), Records(lines));
  }
}

// ---- which faxes each rule takes ----

struct RuleCase {
  const char* name;
  std::optional<std::string> file;  // the Lastuser file before; none: missing
  std::vector<std::string> log;
  std::string appended;  // what the run adds after the file's bytes
  std::string line;      // the run's line, "@" the file
};

TEST(CatchUpE2eTest, EachKindOfFileAndLogGetsTheFaxesItsRuleTakes) {
  const std::vector<std::string> faxes = Faxes(1, 6);
  const std::string old = Records(faxes, 0, 2);  // faxes 1 and 2
  const std::string callers = RecordFor(CallerLine("01-01", "10:00"));
  const std::string caller =
      callers.substr(0, callers.size() - 6) + ProgramYear("01-01") + "  ";
  // Callers at 09:00 on 01-01, sixty-four of them.
  const std::string caller_at_nine = Record(CallerLine("01-01", "09:00"));
  std::string many_callers;
  for (int i = 0; i < 64; ++i) many_callers += caller_at_nine;
  const std::vector<RuleCase> cases = {
      {"a rotated log of three new faxes: all three",
       Records({OnNewYear(600), OnNewYear(601)}),
       {OnNewYear(605), OnNewYear(606), OnNewYear(607)},
       Records({OnNewYear(605), OnNewYear(606), OnNewYear(607)}),
       "Caught up: records 3 to 5 (3 faxes) appended to @: no record matches "
       "a log line, so the faxes later than record 2 were taken"},
      {"a rotated log: only the faxes later than the newest record",
       Records({OnNewYear(600), OnNewYear(601)}),
       // 10:01 (minute 601 of the next day's count) is the newest
       // record's time, another fax: not later.
       {OnNewYear(590), OnNewYear(601 + 1440), OnNewYear(602), OnNewYear(603)},
       Records({OnNewYear(602), OnNewYear(603)}),
       "Caught up: records 3 to 4 (2 faxes) appended to @: no record matches "
       "a log line, so the faxes later than record 2 were taken"},
      {"a rotated log of a single line: that fax",
       Records({OnNewYear(600), OnNewYear(601)}),
       {OnNewYear(700)},
       Record(OnNewYear(700)),
       "Caught up: record 3 (1 fax) appended to @: no record matches a log "
       "line, so the faxes later than record 2 were taken"},
      {"a rotated log of a single line older than the file: nothing",
       Records({OnNewYear(600), OnNewYear(601)}),
       {OnNewYear(500)},
       "",
       "Up to date: no fax in the log is later than record 2 of @"},
      {"a file of callers' records only: the faxes after the newest caller",
       caller,
       {OnNewYear(500), OnNewYear(600), OnNewYear(700), OnNewYear(701)},
       Records({OnNewYear(700), OnNewYear(701)}),
       "Caught up: records 2 to 3 (2 faxes) appended to @: no record matches "
       "a log line, so the faxes later than record 1 were taken"},
      {"callers' records after the last fax: the faxes after that fax",
       old + caller + caller, faxes, Records(faxes, 2),
       "Caught up: records 5 to 8 (4 faxes) appended to @ after record 2, "
       "the fax of the log's line 2"},
      {"64 callers after the last fax, which is not among the last 64 "
       "records: the faxes later than the newest caller",
       Records({OnNewYear(500), OnNewYear(501)}) + many_callers,
       {OnNewYear(500), OnNewYear(501), OnNewYear(600), OnNewYear(601)},
       Records({OnNewYear(600), OnNewYear(601)}),
       "Caught up: records 67 to 68 (2 faxes) appended to @: no record "
       "matches a log line, so the faxes later than record 66 were taken"},
      {"63 callers after the last fax, the 64th record from the end: the "
       "faxes after it",
       Records({OnNewYear(500), OnNewYear(501)}) +
           many_callers.substr(0, 63 * caller_at_nine.size()),
       {OnNewYear(500), OnNewYear(501), OnNewYear(502), OnNewYear(601)},
       Records({OnNewYear(502), OnNewYear(601)}),
       "Caught up: records 66 to 67 (2 faxes) appended to @ after record 2, "
       "the fax of the log's line 2"},
      {"a missing file: the log's last fax", std::nullopt, faxes,
       Record(faxes.back()),
       "Caught up: record 1 (1 fax) appended to @, which held no records: "
       "the log's last fax"},
      {"an empty file: the log's last fax", "", faxes, Record(faxes.back()),
       "Caught up: record 1 (1 fax) appended to @, which held no records: "
       "the log's last fax"},
      {"a file cut inside a record: the faxes after its whole records",
       old + Record(faxes[2]).substr(0, 90), faxes, Records(faxes, 2),
       "Caught up: records 3 to 6 (4 faxes) appended to @ after record 2, "
       "the fax of the log's line 2"},
      {"blank lines are no faxes, wherever they stand",
       old,
       {"", faxes[0], "   ", faxes[1], "", " ", faxes[2], "", faxes[3], "  "},
       Records(faxes, 2, 4),
       "Caught up: records 3 to 4 (2 faxes) appended to @ after record 2, "
       "the fax of the log's line 4"},
      {"blank lines only after the last fax: nothing",
       old,
       {faxes[0], faxes[1], "", "    "},
       "",
       "Up to date: record 2 of @ is the log's last fax (line 2)"},
      {"the file's last fax logged twice: after its last line",
       old,
       {faxes[0], faxes[1], faxes[2], faxes[1], faxes[3]},
       Record(faxes[3]),
       "Caught up: record 3 (1 fax) appended to @ after record 2, the fax of "
       "the log's line 4"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TransferDirs dirs;
    dirs.WriteLog(LogOf(c.log));
    if (c.file) WriteFile(dirs.lastuser(), *c.file);
    const RunResult run = RunTrovane(CatchUp(dirs));
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dirs.lastuser()), c.file.value_or("") + c.appended);
    EXPECT_EQ(RunLine(run.out), Filled(c.line, dirs));
    // Run again: nothing more.
    const RunResult again = RunTrovane(CatchUp(dirs));
    EXPECT_EQ(again.exit_code, 0) << again.Describe();
    EXPECT_EQ(ReadFile(dirs.lastuser()), c.file.value_or("") + c.appended);
    EXPECT_EQ(RunLine(again.out).rfind("Up to date: ", 0), 0u)
        << RunLine(again.out);
    // One fax more (the latest of all by its date too): that one, after
    // whatever the first run left.
    std::vector<std::string> more = c.log;
    more.push_back(OnNewYear(1000));
    dirs.WriteLog(LogOf(more));
    const RunResult next = RunTrovane(CatchUp(dirs));
    EXPECT_EQ(next.exit_code, 0) << next.Describe();
    EXPECT_EQ(ReadFile(dirs.lastuser()),
              c.file.value_or("") + c.appended + Record(OnNewYear(1000)));
  }
}

// The log is read the DOS way, as for a plain run: lines end in CR or
// CR LF, NULs vanish, the first 1Ah ends the data.
TEST(CatchUpE2eTest, TheLogIsReadAsAPlainRunReadsIt) {
  const std::vector<std::string> faxes = Faxes(0, 4);
  std::string with_nul = faxes[3];
  with_nul.insert(74, std::string(2, '\0'));
  const struct {
    const char* name;
    std::string log;
    std::string appended;
  } cases[] = {
      {"CR line ends", faxes[0] + "\r" + faxes[1] + "\r" + faxes[2] + "\r",
       Records(faxes, 2, 3)},
      {"CR line ends, no line end at the last",
       faxes[0] + "\r" + faxes[1] + "\r" + faxes[2] + "\r" + faxes[3],
       Records(faxes, 2, 4)},
      {"NULs in a line vanish", LogOf({faxes[0], faxes[1], faxes[2], with_nul}),
       Records(faxes, 2, 4)},
      {"a 1Ah ends the data",
       LogOf({faxes[0], faxes[1], faxes[2]}) + "\x1A" + LogOf({faxes[3]}),
       Records(faxes, 2, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferDirs dirs;
    dirs.WriteLog(c.log);
    WriteFile(dirs.lastuser(), Record(faxes[1]));
    const RunResult run = RunTrovane(CatchUp(dirs));
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(ReadFile(dirs.lastuser()), Record(faxes[1]) + c.appended);
  }
}

// Where a plain run fails, a catch-up fails the same way: the same report,
// exit code and line on standard error, and the Lastuser file as it was
// (none made where there was none).
TEST(CatchUpE2eTest, FailsAsAPlainRunFails) {
  const std::vector<std::string> faxes = Faxes(0, 4);
  const struct {
    const char* name;
    std::optional<std::string> log;  // none: missing
    bool mcmail;                     // whether the directory is there
    std::optional<std::string> file;
    int exit_code;
    const char* message;
  } cases[] = {
      {"a missing log", std::nullopt, true, Record(faxes[0]), 53,
       "File not found"},
      {"a missing log and no file", std::nullopt, true, std::nullopt, 53,
       "File not found"},
      {"an empty log", "", true, Record(faxes[0]), 62,
       "Input past end of file"},
      {"a line of 40,000 bytes amid the faxes",
       LogOf({faxes[0], faxes[1], std::string(40000, 'x'), faxes[2]}), true,
       Record(faxes[0]), 5, "Illegal function call"},
      {"a missing Mcmail directory", LogOf(faxes), false, std::nullopt, 76,
       "Path not found"},
  };
  for (const auto& c : cases) {
    for (bool catch_up : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (catch_up ? ", catch-up" : ", plain"));
      TransferDirs dirs;
      if (c.log) dirs.WriteLog(*c.log);
      if (c.file) WriteFile(dirs.lastuser(), *c.file);
      if (!c.mcmail) std::filesystem::remove_all(dirs.mcmail());
      const RunResult run =
          RunTrovane(catch_up ? CatchUp(dirs) : dirs.Options());
      EXPECT_EQ(run.exit_code, c.exit_code) << run.Describe();
      EXPECT_EQ(Reports(run.out), std::vector<std::string>{c.message});
      EXPECT_TRUE(IsOneFailureLine(run.err, c.message)) << run.err;
      if (c.file) {
        EXPECT_EQ(ReadFile(dirs.lastuser()), *c.file);
      } else {
        EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
      }
    }
  }
}

// What --dry-run --catch-up would append, said and not done: every file
// keeps its bytes and its time, a missing one stays missing.
TEST(CatchUpE2eTest, ADryRunSaysWhatItWouldAppendAndTouchesNothing) {
  TransferDirs dirs;
  const std::vector<std::string> lines = Faxes(0, 4);
  dirs.WriteLog(LogOf(lines));
  RunOptions options = CatchUp(dirs);
  options.args = {"--dry-run", "--catch-up", "01"};
  const RunResult created = RunTrovane(options);
  EXPECT_EQ(created.exit_code, 0) << created.Describe();
  EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
  EXPECT_EQ(RunLine(created.out),
            Filled("Dry run: would create @ with record 1 (1 fax)", dirs));
  WriteFile(dirs.lastuser(), Records(lines, 0, 2));
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dirs.lastuser().c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, dirs.log().c_str(), old, 0), 0);
  const FileStamp file = StampOf(dirs.lastuser());
  const FileStamp log = StampOf(dirs.log());
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(StampOf(dirs.lastuser()), file);
  EXPECT_EQ(StampOf(dirs.log()), log);
  EXPECT_EQ(RunLine(run.out),
            Filled("Dry run: would append records 3 to 5 (3 faxes) to @ after "
                   "record 2, the fax of the log's line 2 (if no other program "
                   "holds it then)",
                   dirs));
  // And the run itself does what the dry run said.
  const RunResult real = RunTrovane(CatchUp(dirs));
  EXPECT_EQ(real.exit_code, 0) << real.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()), Records(lines));
}

// ---- runs at once, a writer of the log, plain runs beside ----

// What a catch-up's line says it appended.
struct Appended {
  size_t first = 0;  // record numbers, from 1
  size_t count = 0;
  size_t after_record = 0;
  size_t after_line = 0;  // the log's line of that record's fax, from 1
};

std::optional<Appended> AppendedBy(const std::string& line) {
  static const std::regex kLine(
      "Caught up: records? ([0-9]+)(?: to [0-9]+)? \\(([0-9]+) faxe?s?\\) "
      "appended to .* after record ([0-9]+), the fax of the log's line "
      "([0-9]+)");
  std::smatch m;
  if (!std::regex_match(line, m, kLine)) return std::nullopt;
  return Appended{std::stoul(m[1]), std::stoul(m[2]), std::stoul(m[3]),
                  std::stoul(m[4])};
}

// The file's records as indexes of the log lines they were made of;
// nullopt when it holds anything else.
std::optional<std::vector<size_t>> RecordLines(
    const std::string& bytes, const std::vector<std::string>& lines) {
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < lines.size(); ++i) index[Record(lines[i])] = i;
  std::vector<size_t> found;
  size_t at = 0;
  while (at < bytes.size()) {
    bool whole = false;
    for (size_t length = 192; length <= 202 && at + length <= bytes.size();
         ++length) {
      auto it = index.find(bytes.substr(at, length));
      if (it != index.end()) {
        found.push_back(it->second);
        at += length;
        whole = true;
        break;
      }
    }
    if (!whole) return std::nullopt;
  }
  return found;
}

// A log line a reader never sees in part: 128 bytes with its CR LF, so
// that none crosses a page of the log (the kernel shows a growing file a
// page at a time, and a reader could take half a line that crosses one
// for a whole line). The columns past the fields are spaces.
std::string PageSafe(const std::string& line) {
  std::string padded = line;
  padded.resize(126, ' ');
  return padded;
}

struct AtOnceCase {
  const char* name;
  int catch_ups;  // catch-up runs at once in each round
  int plain;      // plain runs beside them
  int rounds;
};

void PrintTo(const AtOnceCase& c, std::ostream* os) {
  *os << c.name;
}

class CatchUpsAtOnce : public ::testing::TestWithParam<AtOnceCase> {};

// Runs let go together on one file while a writer appends faxes to the
// log: no catch-up appends a fax twice or skips one, each appends the
// faxes right after the one it matched, and a plain run beside them
// appends its record whole. A last catch-up alone then brings the file up
// to the log's end.
TEST_P(CatchUpsAtOnce, NoFaxIsDoubledOrLost) {
  const AtOnceCase c = GetParam();
  TransferDirs dirs;
  std::vector<std::string> lines;
  for (int n = 0; n < 4000; ++n) lines.push_back(PageSafe(FaxLine(n)));
  for (const std::string& line : lines) Record(line);  // the years, first
  dirs.WriteLog(LogOf({lines[0], lines[1]}));
  WriteFile(dirs.lastuser(), Record(lines[1]));
  std::atomic<size_t> written{2};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int fd = open(dirs.log().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::mt19937 random(2027);
    std::uniform_int_distribution<int> pause(100, 3000);
    while (fd >= 0 && !stop && written < lines.size()) {
      const std::string bytes = lines[written] + "\r\n";
      if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        break;
      }
      ++written;
      std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    }
    if (fd >= 0) close(fd);
  });
  ScratchDir outputs;
  std::vector<Appended> said;
  int catch_ups = 0;
  int plain = 0;
  for (int round = 0; round < c.rounds; ++round) {
    std::vector<std::unique_ptr<TrovaneProcess>> runs;
    for (int i = 0; i < c.catch_ups + c.plain; ++i) {
      RunOptions options = i < c.catch_ups ? CatchUp(dirs) : dirs.Options();
      options.timeout = std::chrono::seconds(30);
      runs.push_back(std::make_unique<TrovaneProcess>(options, outputs.path()));
      ASSERT_TRUE(runs.back()->started());
      runs.back()->Kill(SIGSTOP);
    }
    for (auto& run : runs) run->Kill(SIGCONT);
    for (int i = 0; i < int(runs.size()); ++i) {
      const RunResult result = runs[i]->Wait();
      ASSERT_FALSE(result.timed_out) << result.Describe();
      ASSERT_EQ(result.exit_code, 0) << result.Describe();
      EXPECT_EQ(result.err, "");
      if (i >= c.catch_ups) {
        ++plain;
        continue;
      }
      ++catch_ups;
      const std::string line = RunLine(result.out);
      if (line.rfind("Up to date: ", 0) == 0) continue;
      const std::optional<Appended> appended = AppendedBy(line);
      ASSERT_TRUE(appended.has_value()) << line;
      said.push_back(*appended);
    }
  }
  stop = true;
  writer.join();
  const RunResult last = RunTrovane(CatchUp(dirs));
  ASSERT_EQ(last.exit_code, 0) << last.Describe();
  if (std::optional<Appended> appended = AppendedBy(RunLine(last.out))) {
    said.push_back(*appended);
  }
  const size_t logged = written;

  const std::string bytes = ReadFile(dirs.lastuser());
  const std::optional<std::vector<size_t>> records = RecordLines(bytes, lines);
  ASSERT_TRUE(records.has_value()) << "the file holds " << bytes.size()
                                   << " bytes that are not whole records";
  size_t faxes = 0;
  for (const Appended& a : said) {
    // The records it names are the faxes right after the line it matched,
    // and the record it matched is that line's fax. Among catch-ups alone
    // that record is the one just before them; a plain run's record may
    // stand between, one of a line logged after the catch-up had opened
    // the log, which it does not look at.
    ASSERT_LE(a.first - 1 + a.count, records->size());
    ASSERT_LT(a.after_record, a.first);
    if (c.plain == 0) {
      EXPECT_EQ(a.after_record, a.first - 1);
    }
    EXPECT_EQ((*records)[a.after_record - 1], a.after_line - 1);
    for (size_t i = 0; i < a.count; ++i) {
      EXPECT_EQ((*records)[a.first - 1 + i], a.after_line + i)
          << "record " << a.first + i;
    }
    faxes += a.count;
  }
  // Every record is the first one's, a catch-up's or a plain run's.
  EXPECT_EQ(records->size(), 1 + faxes + size_t(plain));
  EXPECT_EQ(records->back(), logged - 1);
  if (c.plain == 0) {
    // Catch-ups alone: every fax once, in order.
    EXPECT_EQ(bytes, Records(lines, 1, logged));
  }
  std::printf(
      "%s: %d catch-up and %d plain runs, %zu faxes logged, %zu records\n",
      c.name, catch_ups + 1, plain, logged, records->size());
  RecordProperty("catch_up_runs", catch_ups + 1);
  RecordProperty("plain_runs", plain);
  RecordProperty("faxes", int(logged));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CatchUpsAtOnce,
    ::testing::Values(AtOnceCase{"Two", 2, 0, 60}, AtOnceCase{"Four", 4, 0, 50},
                      AtOnceCase{"Eight", 8, 0, 40},
                      AtOnceCase{"ThreeBesideTwoPlain", 3, 2, 40},
                      AtOnceCase{"SixBesideTwoPlain", 6, 2, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain run appends a newer fax while a catch-up that has read the log
// waits for the file: the catch-up still appends the faxes after the one
// it matched, behind the plain run's record, so that none is lost (taking
// the plain run's fax as the last one would skip the faxes between); the
// next catch-up goes on from the newest. The catch-up is held between
// its open of the log and its first lock of the Lastuser file by a delay
// of its second getcwd, which prepares the Lastuser file's path (the
// first prepares the log's).
TEST(CatchUpBesidePlainE2eTest, APlainRunsNewerFaxLosesNoneOfTheFaxesBefore) {
  TROVANE_SKIP_WITHOUT_STRACE();
  TransferDirs dirs;
  const std::vector<std::string> lines = Faxes(0, 6);
  dirs.WriteLog(LogOf({lines.begin(), lines.begin() + 6}));
  WriteFile(dirs.lastuser(), Records(lines, 1, 4));  // faxes 1 to 3
  ScratchDir outputs;
  RunOptions slow = CatchUp(dirs);
  slow.wrapper = StraceWrapper({"getcwd:delay_enter=700000:when=2"});
  TrovaneProcess catch_up(slow, outputs.path());
  ASSERT_TRUE(catch_up.started());
  std::this_thread::sleep_for(milliseconds(300));
  // Fax 6 comes, and a plain run appends it at once.
  dirs.WriteLog(LogOf(lines));
  const RunResult plain = RunTrovane(dirs.Options());
  ASSERT_EQ(plain.exit_code, 0) << plain.Describe();
  ASSERT_LT(plain.elapsed, milliseconds(300)) << "the plain run waited";
  const RunResult run = catch_up.Wait();
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(RunLine(run.out),
            Filled("Caught up: records 5 to 6 (2 faxes) appended to @ after "
                   "record 3, the fax of the log's line 4",
                   dirs));
  EXPECT_EQ(ReadFile(dirs.lastuser()),
            Records(lines, 1, 4) + Record(lines[6]) + Records(lines, 4, 6));
  // The next catch-up goes on after the newest fax it holds, fax 5.
  const RunResult next = RunTrovane(CatchUp(dirs));
  ASSERT_EQ(next.exit_code, 0) << next.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()),
            Records(lines, 1, 4) + Record(lines[6]) + Records(lines, 4, 7));
}

// ---- a full disk ----

// A file-size limit at every byte of a three-record catch-up's block: the
// run fails with "Disk full" and the file is as it was; with room for the
// whole block, all three go in. The file holds 30 records first, so that
// the output (a file under the same limit) fits below it.
TEST(CatchUpFullDiskE2eTest, AtEveryByteOfAThreeRecordBlockTheFileIsAsItWas) {
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  const std::vector<std::string> lines = Faxes(0, 32);
  dirs.WriteLog(LogOf(lines));
  const std::string old = Records(lines, 0, 30);
  const std::string block = Records(lines, 30);
  ScratchDir outputs;
  int runs = 0;
  for (size_t room = 0; room <= block.size(); ++room) {
    WriteFile(dirs.lastuser(), old);
    RunOptions options = CatchUp(dirs);
    options.wrapper = {ToolPath("prlimit"),
                       "--fsize=" + std::to_string(old.size() + room)};
    TrovaneProcess process(options, outputs.path());
    const RunResult run = process.Wait();
    ++runs;
    if (room < block.size()) {
      ASSERT_EQ(run.exit_code, 61) << room << ": " << run.Describe();
      ASSERT_TRUE(IsOneFailureLine(run.err, "Disk full")) << run.Describe();
      ASSERT_EQ(ReadFile(dirs.lastuser()), old) << "room for " << room;
    } else {
      ASSERT_EQ(run.exit_code, 0) << run.Describe();
      EXPECT_EQ(ReadFile(dirs.lastuser()), old + block);
    }
  }
  std::printf("%d runs, one at each byte of a %zu-byte block\n", runs,
              block.size());
}

// Two hundred faxes to catch up on, the disk full in the third block of
// 64: the two blocks before it are in, whole, and the next run, with room,
// appends the rest.
TEST(CatchUpFullDiskE2eTest, ATwoHundredRecordCatchUpStopsAtAWholeBlock) {
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  const std::vector<std::string> lines = Faxes(0, 200);
  dirs.WriteLog(LogOf(lines));
  const std::string old = Record(lines[0]);
  WriteFile(dirs.lastuser(), old);
  RunOptions options = CatchUp(dirs);
  const size_t limit = Records(lines, 0, 129).size() + 100;
  options.wrapper = {ToolPath("prlimit"), "--fsize=" + std::to_string(limit)};
  const RunResult full = RunTrovane(options);
  EXPECT_EQ(full.exit_code, 61) << full.Describe();
  EXPECT_TRUE(IsOneFailureLine(full.err, "Disk full")) << full.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()), Records(lines, 0, 129));

  const RunResult rest = RunTrovane(CatchUp(dirs));
  EXPECT_EQ(rest.exit_code, 0) << rest.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()), Records(lines));
  EXPECT_EQ(RunLine(rest.out),
            Filled("Caught up: records 130 to 201 (72 faxes) appended to @ "
                   "after record 129, the fax of the log's line 129",
                   dirs));
}

// The same on a real file system that runs out of room: a small tmpfs as
// the Mcmail directory, most of it taken by another file.
TEST(CatchUpFullDiskE2eTest, OnAFullFileSystemOnlyWholeBlocksStay) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  TransferDirs dirs;
  const std::vector<std::string> lines = Faxes(0, 200);
  dirs.WriteLog(LogOf(lines));
  // Ten pages: one for the file as it is, two for the filler, so that the
  // file can grow to eight pages (some 160 records).
  Tmpfs disk(dirs.mcmail(), 10 * 4096);
  ASSERT_TRUE(disk.ok()) << disk.error();
  const std::string old = Record(lines[0]);
  WriteFile(dirs.lastuser(), old);
  const std::string filler = dirs.mcmail() + "/FILLER";
  WriteFile(filler, std::string(2 * 4096, 'f'));
  ASSERT_EQ(ReadFile(filler).size(), 2u * 4096);

  const RunResult full = RunTrovane(CatchUp(dirs));
  EXPECT_EQ(full.exit_code, 61) << full.Describe();
  EXPECT_TRUE(IsOneFailureLine(full.err, "Disk full")) << full.Describe();
  const std::string kept = ReadFile(dirs.lastuser());
  EXPECT_EQ(kept, Records(lines, 0, 1 + 128)) << kept.size() << " bytes";

  std::filesystem::remove(filler);
  const RunResult rest = RunTrovane(CatchUp(dirs));
  EXPECT_EQ(rest.exit_code, 0) << rest.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()), Records(lines));
}

// ---- signals ----

// A signal that ends the run comes at any moment of a long catch-up: the
// block in progress goes in whole first, so the file holds the records
// of whole blocks of 64 after the old one, and the next run goes on after
// them.
TEST(CatchUpSignalsE2eTest, ASignalEndsTheRunBetweenWholeBlocks) {
  TransferDirs dirs;
  const std::vector<std::string> lines = Faxes(0, 3000);
  dirs.WriteLog(LogOf(lines));
  const std::string old = Record(lines[0]);
  // Where each whole block ends: file size -> faxes in.
  const std::string all = Records(lines);
  std::map<size_t, size_t> blocks;
  size_t size = old.size();
  for (size_t in = 0; in < lines.size() - 1; ++in) {
    if (in % 64 == 0) blocks[size] = in;
    size += Record(lines[1 + in]).size();
  }
  blocks[all.size()] = lines.size() - 1;
  WriteFile(dirs.lastuser(), old);
  const RunResult whole = RunTrovane(CatchUp(dirs));
  ASSERT_EQ(whole.exit_code, 0) << whole.Describe();
  ASSERT_EQ(ReadFile(dirs.lastuser()), all);
  const long length_us =
      std::max<long>(1000, long(whole.elapsed.count()) * 1000);

  ScratchDir outputs;
  std::mt19937 random(20270102);
  std::uniform_int_distribution<long> moment(0, length_us);
  int cut_short = 0;
  const int signals[] = {SIGTERM, SIGHUP, SIGALRM, SIGUSR1};
  for (int round = 0; round < 80; ++round) {
    WriteFile(dirs.lastuser(), old);
    TrovaneProcess run(CatchUp(dirs), outputs.path());
    ASSERT_TRUE(run.started());
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    run.Kill(signals[round % 4]);
    const RunResult end = run.Wait();
    const std::string bytes = ReadFile(dirs.lastuser());
    const auto block = blocks.find(bytes.size());
    ASSERT_TRUE(block != blocks.end())
        << "round " << round << ": " << bytes.size()
        << " bytes, no whole block; " << end.Describe();
    ASSERT_TRUE(all.compare(0, bytes.size(), bytes) == 0)
        << "round " << round << ": not the records of the first faxes";
    if (end.exit_code == 0) {
      ASSERT_EQ(bytes, all) << "a run that ended with 0";
    }
    if (end.signal != 0 && block->second > 0 && bytes != all) {
      ++cut_short;
      // The next run goes on after the blocks in.
      const RunResult next = RunTrovane(CatchUp(dirs));
      ASSERT_EQ(next.exit_code, 0) << next.Describe();
      ASSERT_EQ(ReadFile(dirs.lastuser()), all) << round;
    }
  }
  // The moments reached into the writing.
  EXPECT_GT(cut_short, 0);
  std::printf(
      "80 runs ended by a signal at any moment of a %ld us run: %d "
      "with some blocks in and not all\n",
      length_us, cut_short);
}

// ---- a long log ----

// The peak resident set of a run, in KiB, as GNU time reports it for its
// child (a process of its own from a fresh fork, unlike the test's own
// children, which start in the test's memory); -1 when it cannot tell.
long PeakResidentKib(RunOptions options, RunResult* result) {
  ScratchDir dir;
  const std::string report = dir.File("peak");
  options.wrapper = {"/usr/bin/time", "-f", "%M", "-o", report};
  *result = RunTrovane(options);
  const std::string text = ReadFile(report);
  return text.empty() ? -1 : std::stol(text);
}

// A log of 100,000 faxes whose match is its first line: 99,999 records in,
// in a few MiB, as a plain run of the same log needs.
TEST(CatchUpMemoryE2eTest, AHundredThousandFaxesAfterTheMatchInAFewMiB) {
  if (access("/usr/bin/time", X_OK) != 0) {
    GTEST_SKIP() << "GNU time (/usr/bin/time) is not installed";
  }
  TransferDirs dirs;
  std::vector<std::string> lines;
  for (int n = 0; n < 100000; ++n) lines.push_back(FaxLine(n));
  dirs.WriteLog(LogOf(lines));
  WriteFile(dirs.lastuser(), Record(lines[0]));
  RunOptions options = CatchUp(dirs);
  options.timeout = std::chrono::seconds(120);
  RunResult run;
  const long peak = PeakResidentKib(options, &run);
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(RunLine(run.out),
            Filled("Caught up: records 2 to 100000 (99999 faxes) appended to "
                   "@ after record 1, the fax of the log's line 1",
                   dirs));
  EXPECT_TRUE(ReadFile(dirs.lastuser()) == Records(lines))
      << "the file is not the 100,000 records";
  RunResult plain;
  const long plain_peak = PeakResidentKib(dirs.Options(), &plain);
  ASSERT_EQ(plain.exit_code, 0) << plain.Describe();
  RunResult nothing;
  const long nothing_peak = PeakResidentKib(CatchUp(dirs), &nothing);
  ASSERT_EQ(nothing.exit_code, 0) << nothing.Describe();
  ASSERT_GT(peak, 0);
#ifndef TROVANE_SHARED_RUNTIME
  // Measured: 1.9 MiB, as for a plain run of the same log and a catch-up
  // with nothing to do. (A sanitizer build's runtimes take more, whatever
  // the log.)
  EXPECT_LT(peak, 4096) << "KiB at the peak";
#endif
  std::printf(
      "peak resident set: a catch-up of 99,999 faxes %ld KiB (in %lld ms); "
      "a plain run of the same log %ld KiB; a catch-up with nothing to do "
      "%ld KiB\n",
      peak, (long long)run.elapsed.count(), plain_peak, nothing_peak);
  RecordProperty("peak_rss_kib", int(peak));
  RecordProperty("plain_peak_rss_kib", int(plain_peak));
}

// ---- the README's watcher ----

// The README's inotifywait loop, as the README gives it: the indented
// block that starts with "#!/bin/sh" and "# trovane-watch", the paths in
// it made the test's own. Empty when the README has none.
std::string ReadmeWatcher(const TransferDirs& dirs, const std::string& errors) {
  std::istringstream readme(
      ReadFile(std::string(TROVANE_SOURCE_DIR) + "/README.md"));
  std::string script;
  std::string line;
  std::string previous;
  bool in = false;
  while (std::getline(readme, line)) {
    if (!in && previous == "    #!/bin/sh" &&
        line.rfind("    # trovane-watch", 0) == 0) {
      in = true;
      script = "#!/bin/sh\n";
    }
    previous = line;
    if (!in) continue;
    if (line.rfind("    ", 0) != 0) break;
    script += line.substr(4) + "\n";
  }
  const std::pair<std::string, std::string> paths[] = {
      {"/bbs/bgfax", dirs.bgfax()},
      {"/bbs/mcmail", dirs.mcmail()},
      {"/usr/bin/trovane", TROVANE_BINARY},
      {"/var/log/trovane.log", errors}};
  for (const auto& [from, to] : paths) {
    for (size_t at = script.find(from); at != std::string::npos;
         at = script.find(from, at + to.size())) {
      script.replace(at, from.size(), to);
    }
  }
  return script;
}

// How many processes of the process group `group` are alive (not
// zombies), from /proc.
int LiveInGroup(pid_t group) {
  int live = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    // pid (comm) state ppid pgrp ...: the name may hold spaces.
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 1));
    char state = 0;
    long parent = 0;
    long pgrp = 0;
    if (fields >> state >> parent >> pgrp && pgrp == group && state != 'Z') {
      ++live;
    }
  }
  return live;
}

// The loop run for real on its own directories, in a session of its own
// that the end kills whole: bursts of lines written back to back, in one
// write and in several, an open for writing with no write, and a log
// written anew. Every fax arrives once, in order.
TEST(CatchUpE2eTest, TheReadmesWatcherGetsEveryFaxOnce) {
  TROVANE_SKIP_WITHOUT_TOOL("inotifywait");
  TransferDirs dirs;
  ScratchDir work;
  const std::string script = ReadmeWatcher(dirs, work.File("errors"));
  ASSERT_NE(script.find("inotifywait"), std::string::npos)
      << "the README has no watcher loop";
  WriteFile(work.File("watch.sh"), script);
  std::vector<std::string> lines = Faxes(0, 1);
  dirs.WriteLog(LogOf(lines));
  WriteFile(dirs.lastuser(), Record(lines[1]));

  const pid_t watcher = fork();
  ASSERT_GE(watcher, 0);
  if (watcher == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl("/bin/sh", "sh", work.File("watch.sh").c_str(), nullptr);
    _exit(127);
  }
  // inotifywait sets its watch.
  std::this_thread::sleep_for(milliseconds(1000));

  int n = 2;
  auto logged = [&](int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      lines.push_back(FaxLine(n++));
      bytes += lines.back() + "\r\n";
    }
    return bytes;
  };
  auto append = [&](const std::string& bytes) {
    std::ofstream(dirs.log(), std::ios::binary | std::ios::app) << bytes;
  };
  // Waits until the file holds the records of every fax logged so far, or
  // a little longer than a run takes; then a moment for a run too many.
  auto settled = [&] {
    const std::string want = Records(lines, 1);
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(5000);
    while (ReadFile(dirs.lastuser()).size() < want.size() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(20));
    }
    std::this_thread::sleep_for(milliseconds(400));
    return ReadFile(dirs.lastuser()) == want;
  };
  struct Step {
    const char* what;
    std::function<void()> write;
  } steps[] = {
      {"two lines in one write", [&] { append(logged(2)); }},
      {"three lines in three writes back to back",
       [&] {
         for (int i = 0; i < 3; ++i) append(logged(1));
       }},
      {"an open for writing with no write",
       [&] {
         const int fd = open(dirs.log().c_str(), O_WRONLY | O_APPEND);
         if (fd >= 0) close(fd);
       }},
      {"one line", [&] { append(logged(1)); }},
      {"five lines in one write", [&] { append(logged(5)); }},
      {"the log written anew with two more lines",
       [&] {
         const std::string renamed = dirs.bgfax() + "/NEW.LOG";
         WriteFile(renamed, ReadFile(dirs.log()) + logged(2));
         std::filesystem::rename(renamed, dirs.log());
       }},
  };
  for (const Step& step : steps) {
    step.write();
    EXPECT_TRUE(settled()) << step.what << ": the file holds "
                           << ReadFile(dirs.lastuser()).size()
                           << " bytes where " << Records(lines, 1).size()
                           << " belong; errors: "
                           << ReadFile(work.File("errors"));
  }

  kill(-watcher, SIGTERM);
  int status = 0;
  waitpid(watcher, &status, 0);
  // Nothing of the loop is left running (inotifywait, a run); what has
  // ended may wait a moment for the system to reap it.
  for (int i = 0; i < 100 && LiveInGroup(watcher) > 0; ++i) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(LiveInGroup(watcher), 0) << "the watcher is still running";
  if (LiveInGroup(watcher) > 0) kill(-watcher, SIGKILL);
  EXPECT_EQ(ReadFile(work.File("errors")), "");
}

}  // namespace
}  // namespace trovane::e2e
