// TROVANE.EXE in DOSBox against the native build on the same files: the
// same Lastuser record bytes, the same redirected output byte for byte
// and the same error number for a table of logs and for every failure
// DOSBox can produce; the usage screen and the transfer summary cell by
// cell and colour by colour, with the cursor; the usage wait ended by a
// key typed ahead, and kept up without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../e2e/run_binary.h"
#include "../e2e/tmux_harness.h"
#include "../e2e/usage_lines.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

using e2e::DosPath;
using e2e::ReadFile;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::ScratchDir;

class DosProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DosBoxAvailable({"TROVANE.EXE"})) {
      GTEST_SKIP() << "DOS build tests skipped: "
                   << DosBoxMissing({"TROVANE.EXE"});
    }
  }
};

// ---- Logs and failures: records, output and error numbers ----

// One run of both programs. `bgfax` and `mcmail` are the variables' values
// with {LOG} and {MC} standing for the case's own directories, which each
// side spells its own way.
struct Case {
  std::string dir;                 // 8.3: the case's directory on C:
  std::optional<std::string> log;  // FAXIN.LOG; none: no file
  std::string bgfax = "{LOG}";
  std::string mcmail = "{MC}";
  // MCMAIL1.INH before the run; none: no file.
  std::optional<std::string> lastuser = std::nullopt;
  // MCMAIL1.INH is a directory.
  bool lastuser_is_directory = false;
  // The argument: its last character names the Lastuser file.
  std::string task = "01";
};

std::string Lines(int count, int width, char fill) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line(width, fill);
    std::string number = std::to_string(i);
    line.replace(0, number.size(), number);
    text += line + "\r\n";
  }
  return text;
}

// A BGFAX reception line: date, time, elapsed time, bytes, rate, the fax
// file, the remote fax ID, pages and notes at their fixed columns.
std::string Reception(const std::string& file, const std::string& caller) {
  std::string line(80, ' ');
  line.replace(0, 17, "12-23 22:48 01:36");
  line.replace(18, 13, "  52430 14400");
  line.replace(32, file.size(), file);
  line.replace(45, caller.size(), caller);
  line.replace(66, 3, "  3");
  line.replace(71, 8, "Finished");
  return line;
}

std::vector<Case> LogCases() {
  std::string sample =
      ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
  std::string big = Lines(2 * 1024 * 1024 / 82, 80, '.');
  big += Reception("FAX09999.FAX", "+49 30 1234567") + "\r\n";
  std::string long_last = Lines(3, 60, '-') +
                          Reception("FAX00001.FAX", "long last line") +
                          std::string(30000 - 80, 'L') + "\r\n";
  std::string last_8k = Lines(3, 60, '-') +
                        Reception("FAX00012.FAX", "8,000 bytes") +
                        std::string(8000 - 80, 'E') + "\r\n";
  // The longest line there can be: one byte below the limit.
  std::string max_last = Lines(3, 60, '-') +
                         Reception("FAX00013.FAX", "32,766 bytes") +
                         std::string(32766 - 80, 'X') + "\r\n";
  std::string last_18k = Lines(3, 60, '-') +
                         Reception("FAX00011.FAX", "18,000 bytes") +
                         std::string(18000 - 80, 'K') + "\r\n";
  std::string over = Lines(3, 60, '-') + std::string(40000, 'O') + "\r\n";
  std::string over_middle = Lines(2, 60, '-') + std::string(33000, 'M') +
                            "\r\n" + Reception("FAX00002.FAX", "after") +
                            "\r\n";
  std::string cr_only = Reception("FAX00003.FAX", "first") + "\r" +
                        Reception("FAX00004.FAX", "cr only") + "\r";
  std::string lf_only = Reception("FAX00005.FAX", "lf") + "\n" +
                        Reception("FAX00006.FAX", "only") + "\n";
  std::string eof_mark =
      Lines(2, 70, '=') + Reception("FAX00007.FAX", "before the mark") +
      "\r\n\x1A" + Reception("FAX00008.FAX", "after") + "\r\n";
  std::string controls =
      Lines(1, 40, ' ') + Reception("FAX\t0009.FAX", "+1\x07 555\x0C 01\x1B");
  controls[10] = '\0';
  // The bytes that steer the splitting among plain lines, where the DOS
  // build's scan looks only at CRs: LF CR inside a line (the CR is data), a
  // lone CR, an LF of its own, NULs in the last line and right after an LF.
  std::string steering_last =
      Reception("FAX00013.FAX", "nul\n\r and lf cr") + "\r\n";
  steering_last[3] = '\0';
  steering_last[50] = '\0';
  std::string steering = Lines(40, 70, '~') + "A\nB\n\rC\r\n" +
                         Reception("FAX00012.FAX", "lone cr") + "\r" +
                         Lines(20, 70, '+') + "x\n" + std::string(1, '\0') +
                         "\ry\r\n" + steering_last;
  return {
      {"SAMPLE", sample},
      {"BIG", big},
      {"LONGLAST", long_last},
      {"LAST18K", last_18k},
      {"MAXLAST", max_last},
      {"LAST8K", last_8k},
      {"OVER", over},
      {"OVERMID", over_middle},
      {"CRONLY", cr_only},
      {"LFONLY", lf_only},
      {"EOFMARK", eof_mark},
      {"CONTROLS", controls},
      {"STEERING", steering},
      {"EMPTY", std::string()},
      {"ONELINE", Reception("FAX00010.FAX", "alone") + "\r\n"},
      {"NOLOG", std::nullopt},
      {"BADNAME", sample, "{LOG}\\A+B"},
      {"NODIR", sample, "{LOG}\\NOSUCH"},
      {"NODRIVE", sample, "Q:\\LOG"},
      {"NOMCDIR", sample, "{LOG}", "{MC}\\NOSUCH"},
      {"NOBGFAX", sample, ""},
      // An earlier record with an end-of-file mark in its last 128 bytes,
      // and a file without one.
      {"EOFAPPND", sample, "{LOG}", "{MC}",
       std::string(250, 'r') + "\x1A" + std::string(49, 0)},
      {"APPEND", sample, "{LOG}", "{MC}", std::string(202, 'p')},
      {"LUDIR", sample, "{LOG}", "{MC}", std::nullopt, true},
      {"TASK11", sample, "{LOG}", "{MC}", std::nullopt, false, "11"},
      {"TASKLOW", sample, "{LOG}", "{MC}", std::nullopt, false, "x"},
      {"TASKLONG", sample, "{LOG}", "{MC}", std::nullopt, false,
       "a-long-task-name-of-forty-characters-7"},
  };
}

std::string Fill(std::string value, const std::string& log,
                 const std::string& mc) {
  for (auto [key, with] : {std::pair{std::string("{LOG}"), log},
                           std::pair{std::string("{MC}"), mc}}) {
    size_t at = value.find(key);
    if (at != std::string::npos) value.replace(at, key.size(), with);
  }
  return value;
}

struct Outcome {
  std::optional<std::string> record;  // the Lastuser file, if made
  std::string record_name;            // and its name
  std::string out;
  std::string exit_code;
};

// The name of the one file in a directory; "" when there is none, and
// "(several)" when there are more.
std::string OnlyFileIn(const std::string& dir) {
  std::string name;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!name.empty()) return "(several)";
    name = entry.path().filename().string();
  }
  return name;
}

Outcome RunNative(const Case& c, const ScratchDir& root) {
  std::string base = root.File(c.dir);
  std::string log_dir = base + "/LOG";
  std::string mc_dir = base + "/MC";
  std::filesystem::create_directories(log_dir);
  std::filesystem::create_directories(mc_dir);
  if (c.log) e2e::WriteFile(log_dir + "/FAXIN.LOG", *c.log);
  if (c.lastuser) e2e::WriteFile(mc_dir + "/MCMAIL1.INH", *c.lastuser);
  if (c.lastuser_is_directory) {
    std::filesystem::create_directories(mc_dir + "/MCMAIL1.INH");
  }
  std::vector<std::string> env;
  std::string bgfax = Fill(c.bgfax, DosPath(log_dir), DosPath(mc_dir));
  if (!bgfax.empty()) env.push_back("BGFAX=" + bgfax);
  env.push_back("MCMAIL=" + Fill(c.mcmail, DosPath(log_dir), DosPath(mc_dir)));
  RunResult run = e2e::RunTrovane(RunOptions{.args = {c.task}, .env = env});
  Outcome outcome;
  outcome.out = run.out;
  outcome.exit_code = std::to_string(run.exit_code) + "\r\n";
  if (!c.lastuser_is_directory) {
    outcome.record_name = OnlyFileIn(mc_dir);
    if (!outcome.record_name.empty()) {
      outcome.record = ReadFile(mc_dir + "/" + outcome.record_name);
    }
  }
  return outcome;
}

// Runs the cases one after the other in one DOSBox.
std::vector<Outcome> RunOnDos(const std::vector<Case>& cases) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  std::vector<std::string> batch;
  for (const Case& c : cases) {
    std::string base = "C:\\" + c.dir;
    dos.MakeDirectory(c.dir + "\\LOG");
    dos.MakeDirectory(c.dir + "\\MC");
    if (c.log) dos.Put(c.dir + "\\LOG\\FAXIN.LOG", *c.log);
    if (c.lastuser) dos.Put(c.dir + "\\MC\\MCMAIL1.INH", *c.lastuser);
    if (c.lastuser_is_directory) dos.MakeDirectory(c.dir + "\\MC\\MCMAIL1.INH");
    std::string bgfax = Fill(c.bgfax, base + "\\LOG", base + "\\MC");
    batch.push_back("SET BGFAX=" + bgfax);
    batch.push_back("SET MCMAIL=" +
                    Fill(c.mcmail, base + "\\LOG", base + "\\MC"));
    batch.push_back("TROVANE " + c.task + " > " + base + "\\OUT.TXT");
    for (const std::string& line : ErrorLevelTo(base + "\\EL.TXT")) {
      batch.push_back(line);
    }
  }
  DosRun run = dos.Run(batch);
  std::vector<Outcome> outcomes;
  for (const Case& c : cases) {
    Outcome outcome;
    if (!run.finished) {
      outcome.exit_code = "DOSBox did not finish";
    } else {
      outcome.out = dos.Get(c.dir + "\\OUT.TXT").value_or("(no output file)");
      outcome.exit_code = dos.Get(c.dir + "\\EL.TXT").value_or("(none)");
      if (!c.lastuser_is_directory) {
        outcome.record_name = OnlyFileIn(dos.drive_c() + "/" + c.dir + "/MC");
        if (!outcome.record_name.empty()) {
          outcome.record = dos.Get(c.dir + "\\MC\\" + outcome.record_name);
        }
      }
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

std::string Show(const std::optional<std::string>& bytes) {
  if (!bytes) return "(no file)";
  return std::to_string(bytes->size()) + " bytes";
}

TEST_F(DosProgramTest, LogsAndFailuresEndAsOnTheNativeBuild) {
  std::vector<Case> cases = LogCases();
  // Three machines side by side, a share of the cases each.
  constexpr size_t kMachines = 3;
  std::vector<std::vector<Case>> shares(kMachines);
  for (size_t i = 0; i < cases.size(); ++i) {
    shares[i % kMachines].push_back(cases[i]);
  }
  std::vector<std::vector<Outcome>> dos_outcomes(kMachines);
  std::vector<std::thread> threads;
  for (size_t m = 0; m < kMachines; ++m) {
    threads.emplace_back([&, m] { dos_outcomes[m] = RunOnDos(shares[m]); });
  }
  ScratchDir native_root;
  std::vector<Outcome> native;
  for (const Case& c : cases) native.push_back(RunNative(c, native_root));
  for (std::thread& t : threads) t.join();

  int records = 0;
  int failures = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Outcome& on_dos = dos_outcomes[i % kMachines][i / kMachines];
    const Outcome& expected = native[i];
    SCOPED_TRACE(cases[i].dir);
    EXPECT_EQ(on_dos.exit_code, expected.exit_code);
    EXPECT_EQ(on_dos.out, expected.out);
    EXPECT_EQ(on_dos.record.has_value(), expected.record.has_value())
        << "DOS " << Show(on_dos.record) << ", native "
        << Show(expected.record);
    if (on_dos.record && expected.record) {
      EXPECT_EQ(on_dos.record_name, expected.record_name);
      EXPECT_EQ(*on_dos.record, *expected.record);
    }
    if (expected.record && !expected.record->empty()) ++records;
    if (expected.exit_code != "0\r\n") ++failures;
  }
  // The table holds both kinds, so neither half of it compares nothing:
  // fourteen runs make a record (the sample, 2 MiB, last lines of 30,000,
  // 18,000, 32,766 and 8,000 bytes, CR endings, the 1Ah mark, control
  // bytes, two appends to an earlier file, three other task names), the
  // rest end in a failure.
  EXPECT_GE(records, 14);
  EXPECT_GE(failures, 8);
}

// ---- Screens ----

void ExpectSameScreen(const DosScreen& dos, const e2e::PaneScreen& native) {
  ASSERT_EQ(native.width, 80);
  ASSERT_EQ(native.height, 25);
  int differences = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const DosCell& d = dos.cells[row - 1][col - 1];
      const e2e::PaneCell& n = native.At(row, col);
      if (d.ch != n.ch || d.attr != n.PcAttribute()) {
        if (++differences <= 10) {
          ADD_FAILURE() << "row " << row << " col " << col << ": DOS "
                        << int(d.ch) << "/" << int(d.attr) << ", native "
                        << int(n.ch) << "/" << n.PcAttribute();
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(dos.cursor_row, native.cursor_row);
  EXPECT_EQ(dos.cursor_col, native.cursor_col);
  EXPECT_EQ(!dos.cursor_hidden, native.cursor_visible);
}

TEST_F(DosProgramTest, UsageScreenIsTheNativeOneAndATypedAheadKeyEndsIt) {
  TROVANE_SKIP_WITHOUT_TMUX();
  DosMachine dos;
  dos.Install({"TROVANE.EXE", "SCRDUMP.EXE", "KEYIN.EXE"});
  // Enter is in the type-ahead before the program starts.
  DosRun run = dos.Run({"KEYIN 1C0D", "TROVANE", "SCRDUMP U.BIN"},
                       std::chrono::seconds(30));
  ASSERT_TRUE(run.finished) << "the usage wait did not end";

  ScratchDir dir;
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(e2e::Trovane({}), {}, dir.path()));
  ASSERT_TRUE(tmux.WaitForText(16, 1, "--")) << tmux.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  auto screen = ParseScreenDump(dos.Get("U.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  ExpectSameScreen(*screen, tmux.Capture());
}

// The waits that only a key ends: the usage wait without a key, and the
// key prompt after a failure report on the console, which a key typed
// before it does not end (the type-ahead is emptied first). Each machine
// must still be running when its time is up.
TEST_F(DosProgramTest, WaitsGoOnWithoutAFreshKey) {
  struct Wait {
    const char* what;
    std::vector<std::string> batch;
  };
  const std::vector<Wait> waits{
      {"usage wait, no key", {"TROVANE"}},
      {"failure prompt, no key", {"SET BGFAX=C:\\NOSUCH", "TROVANE 01"}},
      {"failure prompt, a key typed ahead",
       {"SET BGFAX=C:\\NOSUCH", "KEYIN 1C0D", "TROVANE 01"}},
  };
  std::vector<std::unique_ptr<DosMachine>> machines;
  std::vector<DosRun> runs(waits.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < waits.size(); ++i) {
    machines.push_back(std::make_unique<DosMachine>());
    machines[i]->Install({"TROVANE.EXE", "KEYIN.EXE"});
    // The mark shows that the batch file got as far as the program.
    std::vector<std::string> batch = waits[i].batch;
    batch.insert(batch.end() - 1, "ECHO started> STARTED.TXT");
    threads.emplace_back([&, i, batch] {
      runs[i] = machines[i]->Run(batch, std::chrono::seconds(4));
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < waits.size(); ++i) {
    ASSERT_TRUE(runs[i].started) << waits[i].what;
    EXPECT_FALSE(runs[i].finished) << waits[i].what;
    EXPECT_EQ(machines[i]->Get("STARTED.TXT"),
              std::optional(std::string("started\r\n")))
        << waits[i].what;
  }
}

// Redirected input that ends ends the usage wait as a normal end; the
// screen's text goes nowhere, the output file gets what the native build
// writes with its input at its end.
TEST_F(DosProgramTest, UsageRunWithInputAtItsEndIsTheNativeOne) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  dos.Put("EMPTY.TXT", "");
  std::vector<std::string> batch{"TROVANE < EMPTY.TXT > OUT.TXT"};
  for (const std::string& line : ErrorLevelTo("EL.TXT")) batch.push_back(line);
  ASSERT_TRUE(dos.Run(batch).finished);
  RunResult native = e2e::RunTrovane(RunOptions{.args = {}, .env = {}});
  EXPECT_EQ(dos.Get("EL.TXT"),
            std::optional(std::to_string(native.exit_code) + "\r\n"));
  EXPECT_EQ(dos.Get("OUT.TXT"), std::optional(native.out));
  EXPECT_FALSE(native.out.empty());
}

// Asking for the version writes the native build's line, with DOS's line
// end. Asking for help into a file writes the usage text in code page 437
// with DOS's line ends, as the native usage run sends its lines to a file,
// and ends at once: its input is at its end, and it is never read.
TEST_F(DosProgramTest, VersionAndHelpAreTheNativeOnes) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  dos.Put("EMPTY.TXT", "");
  std::vector<std::string> batch{"TROVANE --version > VERSION.TXT"};
  for (const std::string& line : ErrorLevelTo("VEL.TXT")) batch.push_back(line);
  batch.push_back("TROVANE /? < EMPTY.TXT > HELP.TXT");
  for (const std::string& line : ErrorLevelTo("HEL.TXT")) batch.push_back(line);
  // With the keyboard as its input: no key comes, and none is waited for.
  batch.push_back("TROVANE -h > HELP2.TXT");
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(20)).finished);

  RunResult version =
      e2e::RunTrovane(RunOptions{.args = {"--version"}, .env = {}});
  ASSERT_EQ(version.exit_code, 0);
  std::string with_dos_line_end = version.out;
  ASSERT_FALSE(with_dos_line_end.empty());
  ASSERT_EQ(with_dos_line_end.back(), '\n');
  with_dos_line_end.insert(with_dos_line_end.size() - 1, "\r");
  EXPECT_EQ(dos.Get("VERSION.TXT"), std::optional(with_dos_line_end));
  EXPECT_EQ(dos.Get("VEL.TXT"), std::optional(std::string("0\r\n")));

  // The native usage run's lines, with the sysop's checks named in row 13
  // as a request for help names them.
  RunResult usage = e2e::RunTrovane(RunOptions{.args = {}, .env = {}});
  ASSERT_EQ(usage.exit_code, 0);
  const std::string empty_row = "[" + std::string(78, ' ') + "]\r\n";
  const std::string help_row =
      "[ TROVANE --dry-run 01: what a run would do.  TROVANE --list 01: its "
      "records.  ]\r\n";
  std::string help = usage.out;
  const size_t row_13 = help.rfind(empty_row);
  ASSERT_NE(row_13, std::string::npos);
  help.replace(row_13, empty_row.size(), help_row);
  // Then what BGFAX and MCMAIL must hold.
  for (const std::string& line : e2e::HelpTrailer()) help += line + "\r\n";
  EXPECT_EQ(dos.Get("HELP.TXT"), std::optional(help));
  EXPECT_EQ(dos.Get("HEL.TXT"), std::optional(std::string("0\r\n")));
  EXPECT_EQ(dos.Get("HELP2.TXT"), std::optional(help));
}

TEST_F(DosProgramTest, TransferSummaryIsTheNativeOne) {
  TROVANE_SKIP_WITHOUT_TMUX();
  std::string log =
      ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
  DosMachine dos;
  dos.Install({"TROVANE.EXE", "SCRDUMP.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG", log);
  dos.MakeDirectory("MCMAIL");
  DosRun run = dos.Run({"SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\MCMAIL",
                        "TROVANE 01", "SCRDUMP T.BIN"});
  ASSERT_TRUE(run.finished);

  ScratchDir dir;
  std::filesystem::create_directories(dir.File("bgfax"));
  std::filesystem::create_directories(dir.File("mcmail"));
  e2e::WriteFile(dir.File("bgfax/FAXIN.LOG"), log);
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(e2e::Trovane({"01"}),
                         {"BGFAX=" + DosPath(dir.File("bgfax")),
                          "MCMAIL=" + DosPath(dir.File("mcmail"))},
                         dir.path()));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  auto screen = ParseScreenDump(dos.Get("T.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  ExpectSameScreen(*screen, tmux.Capture());
  EXPECT_EQ(dos.Get("MCMAIL\\MCMAIL1.INH"),
            std::optional(ReadFile(dir.File("mcmail/MCMAIL1.INH"))));
}

// The failure report goes through DOS's character output (INT 21h 06h),
// byte by byte, so that a program that hooks DOS's console output gets
// it: CONHOOK keeps what passes through 06h while TROVANE runs. On the
// screen the report lands where it always did, below the summary, cell for
// cell as on the native build; into a file it is the same bytes.
TEST_F(DosProgramTest, TheFailureReportGoesThroughDosCharacterOutput) {
  TROVANE_SKIP_WITHOUT_TMUX();
  std::string log =
      ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
  DosMachine dos;
  dos.Install({"TROVANE.EXE", "SCRDUMP.EXE", "CONHOOK.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG", log);
  dos.Put("EMPTY.TXT", "");
  std::vector<std::string> batch{
      "SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\NOSUCH",
      "CONHOOK SCREEN.TXT C:\\TROVANE.EXE 01 < EMPTY.TXT"};
  for (const std::string& line : ErrorLevelTo("EL1.TXT")) batch.push_back(line);
  batch.push_back("SCRDUMP R.BIN");
  batch.push_back("CONHOOK FILE.TXT C:\\TROVANE.EXE 01 < EMPTY.TXT > OUT.TXT");
  for (const std::string& line : ErrorLevelTo("EL2.TXT")) batch.push_back(line);
  ASSERT_TRUE(dos.Run(batch).finished);

  const std::string report =
      "\r\nPath not found in module TROVANE  at address 1000:00C9\r\n";
  EXPECT_EQ(dos.Get("SCREEN.TXT"), std::optional(report));
  EXPECT_EQ(dos.Get("EL1.TXT"), std::optional(std::string("76\r\n")));
  EXPECT_EQ(dos.Get("FILE.TXT"), std::optional(report));
  EXPECT_EQ(dos.Get("EL2.TXT"), std::optional(std::string("76\r\n")));
  const std::optional<std::string> out = dos.Get("OUT.TXT");
  ASSERT_TRUE(out.has_value());
  ASSERT_GE(out->size(), report.size());
  EXPECT_EQ(out->substr(out->size() - report.size()), report);

  ScratchDir dir;
  std::filesystem::create_directories(dir.File("bgfax"));
  e2e::WriteFile(dir.File("bgfax/FAXIN.LOG"), log);
  e2e::TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(e2e::Trovane({"01"}) + " </dev/null",
                         {"BGFAX=" + DosPath(dir.File("bgfax")),
                          "MCMAIL=" + DosPath(dir.File("nosuch"))},
                         dir.path()));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  auto screen = ParseScreenDump(dos.Get("R.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  ExpectSameScreen(*screen, tmux.Capture());
}

// A blank 360 KiB floppy: FAT12, 512-byte sectors, 2 per cluster, one
// reserved sector, two FATs of 2 sectors, 112 root entries; 354 clusters.
std::string BlankFloppy() {
  std::string image(720 * 512, '\0');
  const uint8_t boot[] = {0xEB, 0x3C, 0x90, 'M',  'S',  'D',  'O',
                          'S',  '5',  '.',  '0',  0x00, 0x02, 2,
                          1,    0,    2,    0x70, 0x00, 0xD0, 0x02,
                          0xFD, 2,    0,    9,    0,    2,    0};
  for (size_t i = 0; i < sizeof boot; ++i) image[i] = char(boot[i]);
  image[510] = char(0x55);
  image[511] = char(0xAA);
  for (size_t fat : {size_t{512}, size_t{3 * 512}}) {
    image[fat] = char(0xFD);
    image[fat + 1] = char(0xFF);
    image[fat + 2] = char(0xFF);
  }
  return image;
}

// A full FAT floppy in DOSBox: the record does not fit, and the cut that
// would put the file back (a write of 0 bytes) leaves it longer there, as
// DOSBox's FAT drive does not shrink a file so. The size after the cut
// tells, and standard error, here the console, says so after the report.
TEST_F(DosProgramTest, AFileLeftLongerByTheCutIsToldOnStandardError) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE", "SCRDUMP.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG",
          ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG"));
  dos.Put("EMPTY.TXT", "");
  dos.Put("FLOPPY.IMG", BlankFloppy());
  // 1,000 bytes in the Lastuser file's one cluster, the other 353 clusters
  // taken: 24 bytes of room.
  dos.Put("OLD.INH", std::string(1000, 'r'));
  dos.Put("BIG.BIN", std::string(353 * 1024, 'b'));
  DosRun run = dos.Run(
      {"IMGMOUNT A C:\\FLOPPY.IMG -t floppy",
       "COPY C:\\OLD.INH A:\\MCMAIL1.INH", "COPY C:\\BIG.BIN A:\\BIG.BIN",
       "SET BGFAX=C:\\BGFAX", "SET MCMAIL=A:", "CLS", "TROVANE 01 < EMPTY.TXT",
       "SCRDUMP S.BIN", "COPY A:\\MCMAIL1.INH C:\\AFTER.INH"},
      std::chrono::seconds(60));
  ASSERT_TRUE(run.finished);
  const std::optional<std::string> after = dos.Get("AFTER.INH");
  ASSERT_TRUE(after.has_value());
  ASSERT_GT(after->size(), 1000u) << "DOSBox shrank the file after all";
  EXPECT_EQ(after->substr(0, 1000), std::string(1000, 'r'));
  auto screen = ParseScreenDump(dos.Get("S.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  std::string text;
  for (int row = 1; row <= 25; ++row) text += screen->RowText(row) + "|";
  EXPECT_NE(text.find("Disk full in module TROVANE  at address "),
            std::string::npos)
      << text;
  const std::string told =
      "trovane: task 01: A:\\MCMAIL1.INH (from MCMAIL and the task "
      "argument): not put back as it was: " +
      std::to_string(after->size()) + " bytes long, was 1000";
  EXPECT_NE(text.find(told.substr(0, 80)), std::string::npos) << text;
  EXPECT_NE(text.find(told.substr(80)), std::string::npos) << text;
}

// The dry run on a full FAT floppy asks DOS for the free clusters
// (function 36h): a record that needs a cluster more fails as the
// transfer's write does, errorlevel 61 and the same report; one that fits
// in the unused end of the file's last cluster needs none, and the
// transfer then puts it there.
TEST_F(DosProgramTest, TheDryRunOnAFullDiskFailsAsTheTransferDoes) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG",
          ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG"));
  dos.Put("EMPTY.TXT", "");
  dos.Put("FLOPPY.IMG", BlankFloppy());
  // Task 01's file: 1,000 bytes of its cluster's 1,024, so 24 of room;
  // task 2's: 500, so 524. The other 352 clusters taken.
  dos.Put("OLD1.INH", std::string(1000, 'r'));
  dos.Put("OLD2.INH", std::string(500, 's'));
  dos.Put("BIG.BIN", std::string(352 * 1024, 'b'));
  std::vector<std::string> batch{"IMGMOUNT A C:\\FLOPPY.IMG -t floppy",
                                 "COPY C:\\OLD1.INH A:\\MCMAIL1.INH",
                                 "COPY C:\\OLD2.INH A:\\MCMAIL2.INH",
                                 "COPY C:\\BIG.BIN A:\\BIG.BIN",
                                 "SET BGFAX=C:\\BGFAX",
                                 "SET MCMAIL=A:",
                                 "TROVANE --dry-run 01 < EMPTY.TXT > DRY1.TXT"};
  for (const std::string& line : ErrorLevelTo("EL1.TXT")) batch.push_back(line);
  batch.push_back("TROVANE --dry-run 2 < EMPTY.TXT > DRY2.TXT");
  for (const std::string& line : ErrorLevelTo("EL2.TXT")) batch.push_back(line);
  batch.push_back("TROVANE 01 < EMPTY.TXT > RUN1.TXT");
  for (const std::string& line : ErrorLevelTo("EL3.TXT")) batch.push_back(line);
  batch.push_back("TROVANE 2 < EMPTY.TXT > RUN2.TXT");
  for (const std::string& line : ErrorLevelTo("EL4.TXT")) batch.push_back(line);
  batch.push_back("COPY A:\\MCMAIL2.INH C:\\AFTER2.INH");
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(60)).finished);

  EXPECT_EQ(dos.Get("EL1.TXT"), std::optional(std::string("61\r\n")));
  EXPECT_EQ(dos.Get("EL3.TXT"), std::optional(std::string("61\r\n")));
  const std::string report =
      "Disk full in module TROVANE  at address 1000:0131";
  EXPECT_NE(dos.Get("DRY1.TXT").value_or("").find(report), std::string::npos)
      << dos.Get("DRY1.TXT").value_or("");
  EXPECT_NE(dos.Get("RUN1.TXT").value_or("").find(report), std::string::npos)
      << dos.Get("RUN1.TXT").value_or("");
  EXPECT_EQ(dos.Get("EL2.TXT"), std::optional(std::string("0\r\n")));
  EXPECT_NE(dos.Get("DRY2.TXT").value_or("").find("Dry run: would append"),
            std::string::npos)
      << dos.Get("DRY2.TXT").value_or("");
  EXPECT_EQ(dos.Get("EL4.TXT"), std::optional(std::string("0\r\n")));
  const std::optional<std::string> after = dos.Get("AFTER2.INH");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->size(), 500u + 202u);
}

}  // namespace
}  // namespace trovane::dos_test

namespace trovane::dos_test {
namespace {

// The line that the file could not be put back as it was, for a Lastuser
// file deep in a full floppy's directories: 164 columns, three rows of
// the screen. On the screen (under CRITRUN, which only gives the key wait
// its key) the key prompt follows it after one empty row, and the cursor
// ends at the start of the row below the prompt; with standard output
// redirected the line stands at the console's logical cursor, below what
// the run drew there, as the report would.
TEST_F(DosProgramTest, AWrappedLineOnStandardErrorTakesItsRows) {
  const std::string dirs[] = {"DIRECTRY", "SUBDIREC", "ANOTHERD",
                              "FOURTHDI", "FIFTHDIR", "SIXTHDIR"};
  std::string mcmail = "A:";
  std::vector<std::string> batch{"IMGMOUNT A C:\\FLOPPY.IMG -t floppy"};
  for (const std::string& dir : dirs) {
    mcmail += "\\" + dir;
    batch.push_back("MD " + mcmail);
  }
  batch.push_back("COPY C:\\OLD.INH " + mcmail + "\\MCMAIL1.INH");
  batch.push_back("COPY C:\\BIG.BIN A:\\BIG.BIN");
  batch.push_back("SET BGFAX=C:\\BGFAX");
  batch.push_back("SET MCMAIL=" + mcmail);
  batch.push_back("CLS");
  batch.push_back("CRITRUN R.TXT 99 1 0 0 0 C:\\TROVANE.EXE 01");
  batch.push_back("SCRDUMP S.BIN");
  batch.push_back("COPY OLD.INH " + mcmail + "\\MCMAIL1.INH");
  batch.push_back("CLS");
  batch.push_back("TROVANE 01 > OUT.TXT");
  batch.push_back("SCRDUMP T.BIN");
  batch.push_back("COPY " + mcmail + "\\MCMAIL1.INH C:\\AFTER.INH");

  DosMachine dos;
  dos.Install({"TROVANE.EXE", "SCRDUMP.EXE", "CRITRUN.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG",
          ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG"));
  dos.Put("FLOPPY.IMG", BlankFloppy());
  dos.Put("OLD.INH", std::string(1000, 'r'));
  // Six directories and the Lastuser file take a cluster each.
  dos.Put("BIG.BIN", std::string(347 * 1024, 'b'));
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(60)).finished);
  const std::optional<std::string> after = dos.Get("AFTER.INH");
  ASSERT_TRUE(after.has_value());
  ASSERT_GT(after->size(), 1000u) << "DOSBox shrank the file after all";
  const std::string told = "trovane: task 01: " + mcmail +
                           "\\MCMAIL1.INH (from MCMAIL and the task "
                           "argument): not put back as it was: " +
                           std::to_string(after->size()) +
                           " bytes long, was 1000";
  ASSERT_GT(told.size(), 160u);
  auto rows = [&](const DosScreen& screen, int first) {
    return screen.RowText(first) + screen.RowText(first + 1) +
           screen.RowText(first + 2);
  };
  const std::string three_rows = told + std::string(240 - told.size(), ' ');
  const std::string blank(80, ' ');
  const std::string prompt = "Hit any key to return to system";

  // On the screen: the summary's rows 1-5, the report on row 6, the line
  // on rows 7-9, an empty row, the prompt on row 11, the cursor below it.
  auto screen = ParseScreenDump(dos.Get("S.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->RowText(6).substr(0, 40),
            "Disk full in module TROVANE  at address ");
  EXPECT_EQ(rows(*screen, 7), three_rows);
  EXPECT_EQ(screen->RowText(10), blank);
  EXPECT_EQ(screen->RowText(11), prompt + std::string(80 - prompt.size(), ' '));
  EXPECT_EQ(screen->cursor_row, 12);
  EXPECT_EQ(screen->cursor_col, 1);

  // Redirected: the screen cleared, the report in the file; the line at
  // the logical cursor, two line ends below the screen's top (row 3), and
  // the cursor after its three rows.
  auto redirected = ParseScreenDump(dos.Get("T.BIN").value_or(""));
  ASSERT_TRUE(redirected.has_value());
  EXPECT_EQ(redirected->RowText(1), blank);
  EXPECT_EQ(redirected->RowText(2), blank);
  EXPECT_EQ(rows(*redirected, 3), three_rows);
  EXPECT_EQ(redirected->RowText(6), blank);
  EXPECT_EQ(redirected->cursor_row, 6);
  EXPECT_EQ(redirected->cursor_col, 1);
  EXPECT_NE(dos.Get("OUT.TXT").value_or("").find(
                "\r\nDisk full in module TROVANE  at address "),
            std::string::npos);
}

}  // namespace
}  // namespace trovane::dos_test
