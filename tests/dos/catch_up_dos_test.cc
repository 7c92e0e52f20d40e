// TROVANE --catch-up in DOSBox: for each kind of file and log, the runs a
// BBS event batch would make, the log copied in before each; the Lastuser
// file ends as the native build's does on the same files, byte for byte,
// holding every fax once, and each run says the same of what it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../e2e/catch_up_files.h"
#include "../e2e/run_binary.h"
#include "../e2e/tmux_harness.h"
#include "../e2e/transfer_files.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

using e2e::Faxes;
using e2e::LogOf;
using e2e::OnNewYear;
using e2e::Record;
using e2e::Records;

class DosCatchUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DosBoxAvailable({"TROVANE.EXE"})) {
      GTEST_SKIP() << "DOS build tests skipped: "
                   << DosBoxMissing({"TROVANE.EXE"});
    }
  }
};

// Catch-up runs on one Lastuser file, FAXIN.LOG as `logs` has it before
// each.
struct Sequence {
  std::string dir;                  // 8.3: the case's directory on C:
  std::optional<std::string> file;  // MCMAIL1.INH before; none: missing
  std::vector<std::string> logs;    // the log before each run
  std::string appended;             // what the runs add to the file
};

// What the runs left: the file, and each run's exit code and own line,
// the file's name in it as "@".
struct Outcome {
  std::optional<std::string> file;
  std::vector<std::string> exit_codes;
  std::vector<std::string> lines;
};

// The last line of a run's output, without its line end.
std::string LastLine(std::string out) {
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
    out.pop_back();
  }
  const size_t before = out.rfind('\n');
  return before == std::string::npos ? out : out.substr(before + 1);
}

std::string WithName(std::string line, const std::string& name) {
  for (size_t at = line.find(name); at != std::string::npos;
       at = line.find(name, at + 1)) {
    line.replace(at, name.size(), "@");
  }
  return line;
}

Outcome RunNatively(const Sequence& c) {
  e2e::TransferDirs dirs;
  if (c.file) e2e::WriteFile(dirs.lastuser(), *c.file);
  std::string dos = e2e::DosPath(dirs.lastuser());
  for (char& ch : dos) ch = char(toupper(static_cast<unsigned char>(ch)));
  const std::string name = dos + " (" + dirs.lastuser() + ")";
  Outcome outcome;
  for (const std::string& log : c.logs) {
    dirs.WriteLog(log);
    e2e::RunOptions options = dirs.Options();
    options.args = {"--catch-up", "01"};
    const e2e::RunResult run = e2e::RunTrovane(options);
    outcome.exit_codes.push_back(std::to_string(run.exit_code) + "\r\n");
    outcome.lines.push_back(WithName(LastLine(run.out), name));
  }
  if (std::filesystem::exists(dirs.lastuser())) {
    outcome.file = e2e::ReadFile(dirs.lastuser());
  }
  return outcome;
}

// All the sequences in one DOSBox, one after the other.
std::vector<Outcome> RunOnDos(const std::vector<Sequence>& cases) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  std::vector<std::string> batch;
  for (const Sequence& c : cases) {
    const std::string base = "C:\\" + c.dir;
    dos.MakeDirectory(c.dir + "\\LOG");
    dos.MakeDirectory(c.dir + "\\MC");
    if (c.file) dos.Put(c.dir + "\\MC\\MCMAIL1.INH", *c.file);
    batch.push_back("SET BGFAX=" + base + "\\LOG");
    batch.push_back("SET MCMAIL=" + base + "\\MC");
    for (size_t i = 0; i < c.logs.size(); ++i) {
      const std::string step = std::to_string(i + 1);
      dos.Put(c.dir + "\\S" + step + ".LOG", c.logs[i]);
      batch.push_back("COPY " + base + "\\S" + step + ".LOG " + base +
                      "\\LOG\\FAXIN.LOG >NUL");
      batch.push_back("TROVANE --catch-up 01 >" + base + "\\O" + step + ".TXT");
      for (const std::string& line :
           ErrorLevelTo(base + "\\E" + step + ".TXT")) {
        batch.push_back(line);
      }
    }
  }
  const DosRun run = dos.Run(batch, std::chrono::seconds(120));
  std::vector<Outcome> outcomes;
  for (const Sequence& c : cases) {
    Outcome outcome;
    if (run.finished) {
      outcome.file = dos.Get(c.dir + "\\MC\\MCMAIL1.INH");
      for (size_t i = 0; i < c.logs.size(); ++i) {
        const std::string step = std::to_string(i + 1);
        outcome.exit_codes.push_back(
            dos.Get(c.dir + "\\E" + step + ".TXT").value_or("(none)"));
        outcome.lines.push_back(WithName(
            LastLine(dos.Get(c.dir + "\\O" + step + ".TXT").value_or("")),
            "C:\\" + c.dir + "\\MC\\MCMAIL1.INH"));
      }
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

TEST_F(DosCatchUpTest, EachKindOfFileAndLogEndsAsOnTheNativeBuild) {
  const std::vector<std::string> faxes = Faxes(0, 9);
  const auto log_to = [&](size_t last) {
    return LogOf({faxes.begin(), faxes.begin() + last + 1});
  };
  const std::string old = Records(faxes, 0, 2);
  const std::string caller = Record(e2e::CallerLine("01-01", "10:00"));
  const std::string rotated = Records({OnNewYear(600), OnNewYear(601)});
  const std::vector<Sequence> cases = {
      // Bursts of one, two and five, then nothing new.
      {"BURSTS",
       std::nullopt,
       {log_to(1), log_to(2), log_to(4), log_to(9), log_to(9)},
       Records(faxes, 1)},
      {"ROTATED3",
       rotated,
       {LogOf({OnNewYear(605), OnNewYear(606), OnNewYear(607)})},
       Records({OnNewYear(605), OnNewYear(606), OnNewYear(607)})},
      {"ROTATED1",
       rotated,
       {LogOf({OnNewYear(700)}), LogOf({OnNewYear(500)})},
       Record(OnNewYear(700))},
      {"CALLERS",
       caller,
       {LogOf({OnNewYear(500), OnNewYear(700), OnNewYear(701)})},
       Records({OnNewYear(700), OnNewYear(701)})},
      {"AFTERCAL", old + caller + caller, {log_to(4)}, Records(faxes, 2, 5)},
      {"EMPTY", "", {log_to(3)}, Record(faxes[3])},
      {"CUT",
       old + Record(faxes[2]).substr(0, 90),
       {log_to(3)},
       Records(faxes, 2, 4)},
      {"BLANK",
       old,
       {LogOf(
           {"", faxes[0], "   ", faxes[1], "", faxes[2], " ", faxes[3], ""})},
       Records(faxes, 2, 4)},
  };
  const std::vector<Outcome> on_dos = RunOnDos(cases);
  ASSERT_EQ(on_dos.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Sequence& c = cases[i];
    SCOPED_TRACE(c.dir);
    const Outcome native = RunNatively(c);
    const std::string want = c.file.value_or("") + c.appended;
    EXPECT_EQ(native.file, std::optional<std::string>(want));
    EXPECT_EQ(on_dos[i].file, native.file)
        << "DOS: " << on_dos[i].file.value_or("(none)").size()
        << " bytes, native: " << native.file.value_or("(none)").size();
    EXPECT_EQ(on_dos[i].exit_codes,
              std::vector<std::string>(c.logs.size(), "0\r\n"));
    EXPECT_EQ(on_dos[i].exit_codes, native.exit_codes);
    EXPECT_EQ(on_dos[i].lines, native.lines);
  }
}

}  // namespace
}  // namespace trovane::dos_test
