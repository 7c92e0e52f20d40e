// --dry-run and --list with the real program: the dry run leaves every file
// byte for byte and time for time as it was, and fails as a transfer fails;
// the listing reads the files the program itself made, one line a record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

// Sets a file's modification time well into the past, so that any write
// (which sets it to now) shows.
void MakeOld(const std::string& path) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 1000000000;  // September 2001
  times[0].tv_nsec = times[1].tv_nsec = 123456789;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

RunResult RunWith(const TransferDirs& dirs, std::vector<std::string> args,
                  std::vector<std::string> extra_env = {}) {
  RunOptions options = dirs.Options();
  options.args = std::move(args);
  for (const std::string& entry : extra_env) options.env.push_back(entry);
  return RunTrovane(options);
}

// The sample log's record; made when first asked for, as kSampleLine
// belongs to another file's start-up.
const std::string& Record() {
  static const std::string record = RecordFor(kSampleLine);
  return record;
}

// The listing line of the sample log's record, without its number.
std::string SampleListed() {
  // Field1 and the year, Field7, Field18, Field33, Field72, Field46.
  return "  12-21 " + Record().substr(196, 4) +
         "  14:05  176203    FAX0236.FAX   Finished  ACME TELEFAX GMBH 01\n";
}

struct DryCase {
  const char* name;
  // The Lastuser file: "-" for none, else one letter a piece: R a record
  // of the sample log, M an end-of-file mark, C the first 99 bytes of a
  // record.
  std::string before;
  std::string said;  // what the line says after "Dry run: would "
};

class DryRunE2eTest : public ::testing::TestWithParam<DryCase> {};

TEST_P(DryRunE2eTest, SaysWhatItWouldDoAndLeavesEveryFileAsItWas) {
  const DryCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  MakeOld(dirs.log());
  if (c.before != "-") {
    std::string bytes;
    for (char piece : c.before) {
      bytes += piece == 'R'   ? Record()
               : piece == 'M' ? std::string("\x1A")
                              : Record().substr(0, 99);
    }
    WriteFile(dirs.lastuser(), bytes);
    MakeOld(dirs.lastuser());
  }
  MakeOld(dirs.mcmail());
  const FileStamp log = StampOf(dirs.log());
  const FileStamp lastuser = StampOf(dirs.lastuser());
  const FileStamp directory = StampOf(dirs.mcmail() + "/.");
  const RunResult run = RunWith(dirs, {"--dry-run", "01"});
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  std::string dos = DosPath(dirs.lastuser());
  for (char& ch : dos) ch = char(toupper(static_cast<unsigned char>(ch)));
  std::string said = c.said;
  said.replace(said.find("FILE"), 4, dos + " (" + dirs.lastuser() + ")");
  // An existing file: what only the transfer's own open can meet.
  if (c.before != "-") said += " (if no other program holds it then)";
  // After the screen's own bytes, on a line of its own: the host's text
  // and line end.
  const std::string line = "\nDry run: would " + said + "\n";
  ASSERT_GE(run.out.size(), line.size());
  EXPECT_EQ(run.out.substr(run.out.size() - line.size()), line) << run.out;
  // The summary is the transfer's: what a real run shows before its end.
  TransferDirs real;
  real.WriteLog(SampleLog());
  const RunResult transfer = RunWith(real, {"01"});
  EXPECT_EQ(run.out.substr(0, run.out.size() - line.size()), transfer.out);
  EXPECT_EQ(StampOf(dirs.log()), log);
  EXPECT_EQ(StampOf(dirs.lastuser()), lastuser);
  EXPECT_EQ(StampOf(dirs.mcmail() + "/."), directory);
  EXPECT_EQ(Names(dirs.mcmail()).size(), c.before == "-" ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DryRunE2eTest,
    ::testing::Values(
        DryCase{"Missing", "-", "create FILE with record 1 (202 bytes)"},
        DryCase{"Empty", "", "append record 1 (202 bytes) to FILE"},
        DryCase{"TwoRecords", "RR", "append record 3 (202 bytes) to FILE"},
        DryCase{"EndOfFileMark", "RM", "append record 2 (202 bytes) to FILE"},
        DryCase{"CutInARecord", "RC",
                "append 202 bytes at byte 301 of FILE, which does not hold "
                "whole records"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DryRunE2eTest, FailsWithTheReportLineAndCodeOfARealRun) {
  struct Case {
    const char* name;
    bool log;
    bool mcmail;
    int code;
    const char* message;
  } cases[] = {{"MissingLog", false, true, 53, "File not found"},
               {"MissingMcmailDirectory", true, false, 76, "Path not found"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult runs[2];
    for (int dry = 0; dry < 2; ++dry) {
      TransferDirs dirs;
      if (c.log) dirs.WriteLog(SampleLog());
      if (!c.mcmail) std::filesystem::remove(dirs.mcmail());
      runs[dry] =
          RunWith(dirs, dry ? std::vector<std::string>{"--dry-run", "01"}
                            : std::vector<std::string>{"01"});
      if (!c.mcmail) {
        EXPECT_FALSE(std::filesystem::exists(dirs.mcmail()));
      }
    }
    EXPECT_EQ(runs[1].exit_code, c.code) << runs[1].Describe();
    EXPECT_EQ(runs[1].exit_code, runs[0].exit_code);
    EXPECT_EQ(runs[1].out, runs[0].out);
    // The same line on standard error, naming a file of its own tree.
    EXPECT_TRUE(IsOneFailureLine(runs[0].err, c.message)) << runs[0].err;
    EXPECT_TRUE(IsOneFailureLine(runs[1].err, c.message)) << runs[1].err;
  }
}

// A name that is there but leads to no file the transfer could open (a
// link that leads nowhere, twins in other cases than the one asked for):
// the dry run fails as the transfer does, with the same line.
TEST(DryRunE2eTest, ANameThatLeadsNowhereFailsAsInATransfer) {
  const struct {
    const char* name;
    std::vector<std::string> links;  // made in mcmail/, leading nowhere
    std::vector<std::string> files;  // made in mcmail/
  } cases[] = {{"DanglingLink", {"MCMAIL1.INH"}, {}},
               {"CaseTwins", {}, {"Mcmail1.inh", "mcmail1.inh"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult runs[2];
    for (int dry = 0; dry < 2; ++dry) {
      TransferDirs dirs;
      dirs.WriteLog(SampleLog());
      for (const std::string& link : c.links) {
        std::filesystem::create_symlink(dirs.root() + "/nowhere",
                                        dirs.mcmail() + "/" + link);
      }
      for (const std::string& file : c.files) {
        WriteFile(dirs.mcmail() + "/" + file, "x");
      }
      runs[dry] =
          RunWith(dirs, dry ? std::vector<std::string>{"--dry-run", "01"}
                            : std::vector<std::string>{"01"});
      EXPECT_FALSE(std::filesystem::exists(dirs.root() + "/nowhere"));
    }
    EXPECT_EQ(runs[0].exit_code, 53) << runs[0].Describe();
    EXPECT_EQ(runs[1].exit_code, runs[0].exit_code) << runs[1].Describe();
    // The same line but for the scratch tree's name.
    EXPECT_TRUE(IsOneFailureLine(runs[0].err, "File not found")) << runs[0].err;
    EXPECT_TRUE(IsOneFailureLine(runs[1].err, "File not found")) << runs[1].err;
  }
}

TEST(DryRunE2eTest, InATerminalTheLineStandsBelowTheFrame) {
  TROVANE_SKIP_WITHOUT_TMUX();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  WriteFile(dirs.lastuser(), Record());
  MakeOld(dirs.lastuser());
  const FileStamp lastuser = StampOf(dirs.lastuser());
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(
      Trovane({"--dry-run", "01"}),
      {"BGFAX=" + DosPath(dirs.bgfax()), "MCMAIL=" + DosPath(dirs.mcmail())}));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
  EXPECT_EQ(tmux.ExitStatus(), 0);
  const PaneScreen s = tmux.Capture();
  // Rows 1 to 5 are the summary, row 6 the line, the cursor below it.
  EXPECT_EQ(s.RowBytes(1, 1, 5), "-----");
  EXPECT_EQ(s.RowBytes(5, 1, 5), "-----");
  EXPECT_EQ(s.RowBytes(6, 1, 42), "Dry run: would append record 2 (202 bytes)");
  std::string dos = DosPath(dirs.lastuser());
  for (char& ch : dos) ch = char(toupper(static_cast<unsigned char>(ch)));
  const size_t length =
      std::string("Dry run: would append record 2 (202 bytes) to ").size() +
      dos.size() + 2 + dirs.lastuser().size() + 1 +
      std::string(" (if no other program holds it then)").size();
  EXPECT_EQ(s.cursor_row, 6 + int((length + 79) / 80));
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(StampOf(dirs.lastuser()), lastuser);
}

// The line is the terminal's to wrap, at whatever width it has: the
// whole line stands in the rows after the screen, nothing of it cut.
TEST(DryRunE2eTest, TheLineIsWholeAtAnyTerminalWidth) {
  TROVANE_SKIP_WITHOUT_TMUX();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  WriteFile(dirs.lastuser(), Record());
  std::string dos = DosPath(dirs.lastuser());
  for (char& ch : dos) ch = char(toupper(static_cast<unsigned char>(ch)));
  const std::string line = "Dry run: would append record 2 (202 bytes) to " +
                           dos + " (" + dirs.lastuser() +
                           ") (if no other program holds it then)";
  for (int width : {60, 80, 132}) {
    SCOPED_TRACE(width);
    TmuxSession tmux(width, 25);
    ASSERT_TRUE(tmux.Start(Trovane({"--dry-run", "01"}),
                           {"BGFAX=" + DosPath(dirs.bgfax()),
                            "MCMAIL=" + DosPath(dirs.mcmail())}));
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
    const PaneScreen s = tmux.Capture();
    int row = 1;
    while (row <= s.height && s.RowBytes(row, 1, 8) != "Dry run:") ++row;
    ASSERT_LE(row, s.height) << tmux.Dump();
    std::string shown;
    const int rows = int(line.size() + size_t(width) - 1) / width;
    for (int i = 0; i < rows && row + i <= s.height; ++i) {
      shown += s.RowBytes(row + i, 1, width);
    }
    EXPECT_EQ(shown.substr(0, line.size()), line);
    EXPECT_EQ(s.cursor_row, row + rows);
    EXPECT_EQ(s.cursor_col, 1);
  }
}

TEST(ListE2eTest, ReadsTheFilesTheProgramMade) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(RunWith(dirs, {"01"}).exit_code, 0);
  const std::string made = ReadFile(dirs.lastuser());
  ASSERT_EQ(made.size(), 3 * Record().size());
  const std::string listed = "   1" + SampleListed() + "   2" + SampleListed() +
                             "   3" + SampleListed();
  RunResult run = RunWith(dirs, {"--list", "01"});
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.out, listed);
  EXPECT_EQ(run.err, "");
  // An end-of-file mark, as COPY leaves it: the append reads it as the end,
  // and so does the listing.
  WriteFile(dirs.lastuser(), made + "\x1A");
  run = RunWith(dirs, {"--list", "01"});
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.out, listed);
  ASSERT_EQ(RunWith(dirs, {"01"}).exit_code, 0);
  run = RunWith(dirs, {"--list", "01"});
  EXPECT_EQ(run.out, listed + "   4" + SampleListed());
  // Cut inside the fourth record.
  const std::string four = ReadFile(dirs.lastuser());
  WriteFile(dirs.lastuser(), four.substr(0, four.size() - 50));
  MakeOld(dirs.lastuser());
  const FileStamp cut = StampOf(dirs.lastuser());
  run = RunWith(dirs, {"--list", "01"});
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_EQ(run.out, listed);
  EXPECT_EQ(run.err,
            FailureLineFor(dirs.lastuser(), kFromMcmail,
                           "the last 152 bytes are not a whole record"));
  EXPECT_EQ(StampOf(dirs.lastuser()), cut);
}

TEST(ListE2eTest, AMissingOrForeignFileSaysSo) {
  TransferDirs dirs;
  RunResult run = RunWith(dirs, {"--list", "01"});
  EXPECT_EQ(run.exit_code, 53) << run.Describe();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            FailureLineFor(dirs.lastuser(), kFromMcmail, "File not found"));
  EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
  WriteFile(dirs.lastuser(), "@ECHO OFF\r\nTROVANE 01\r\n");
  run = RunWith(dirs, {"--list", "01"});
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_EQ(run.err, FailureLineFor(dirs.lastuser(), kFromMcmail,
                                    "not Lastuser records"));
  std::filesystem::remove_all(dirs.mcmail());
  run = RunWith(dirs, {"--list", "01"});
  EXPECT_EQ(run.exit_code, 76) << run.Describe();
}

TEST(ListE2eTest, CodePage437InTheLocalesEncoding) {
  TransferDirs dirs;
  // Field33 "CAF\x90 M\x9ALLER" (CAFÉ MÜLLER in code page 437).
  std::string line = kSampleLine;
  line.replace(32, 12, "CAF\x90 M\x9ALLER ");
  dirs.WriteLog("RECEIVED FAXES\r\n" + line + "\r\n");
  ASSERT_EQ(RunWith(dirs, {"01"}).exit_code, 0);
  RunResult utf8 = RunWith(dirs, {"--list", "01"}, {"LANG=C.UTF-8"});
  EXPECT_NE(utf8.out.find("CAF\xC3\x89 M\xC3\x9CLLER"), std::string::npos)
      << utf8.out;
  RunResult ascii = RunWith(dirs, {"--list", "01"}, {"LANG=C"});
  EXPECT_NE(ascii.out.find("CAF? M?LLER"), std::string::npos) << ascii.out;
}

TEST(ListE2eTest, TheSameLinesInATerminalAndThroughAPipe) {
  TROVANE_SKIP_WITHOUT_TMUX();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  ASSERT_EQ(RunWith(dirs, {"01"}).exit_code, 0);
  ASSERT_EQ(RunWith(dirs, {"01"}).exit_code, 0);
  const std::vector<std::string> env = {"BGFAX=" + DosPath(dirs.bgfax()),
                                        "MCMAIL=" + DosPath(dirs.mcmail())};
  for (const char* through : {"", " | cat"}) {
    SCOPED_TRACE(through);
    TmuxSession tmux;
    ASSERT_TRUE(tmux.Start("printf 'before\\n'; " + Trovane({"--list", "01"}) +
                               through + "; printf 'after\\n'",
                           env));
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Dump();
    const PaneScreen s = tmux.Capture();
    // Nothing cleared: the listing follows what was there.
    EXPECT_EQ(s.RowBytes(1, 1, 6), "before");
    std::string listed = SampleListed();
    listed.pop_back();
    EXPECT_EQ(s.RowBytes(2, 1, 4 + int(listed.size())), "   1" + listed);
    EXPECT_EQ(s.RowBytes(3, 1, 4 + int(listed.size())), "   2" + listed);
    EXPECT_EQ(s.RowBytes(4, 1, 5), "after");
    EXPECT_TRUE(s.cursor_visible);
  }
}

}  // namespace
}  // namespace trovane::e2e
