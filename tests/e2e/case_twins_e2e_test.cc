// Names on a case-exact host, on the real program: a name the variable
// spells is taken as spelled; otherwise the one entry equal to it ignoring
// case stands for it, and twins (several, none spelled as given) refuse the
// path, the transfer and the dry run alike. Finding such a name reads the
// directory, and a read that a signal interrupts is tried again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host_tools.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

struct TwinCase {
  const char* name;
  std::vector<std::string> logs;       // below the scratch directory
  std::vector<std::string> lastusers;  // there already, one record each
  std::vector<std::string> dirs;       // made empty
  std::string bgfax;                   // as BGFAX spells it, below the root
  std::string mcmail;                  // as MCMAIL spells it
  int exit_code;
  std::string report;    // the failure report; empty for none
  std::string appended;  // the file a transfer appends to; empty for none
};

void PrintTo(const TwinCase& c, std::ostream* os) {
  *os << c.name;
}

class CaseTwins : public ::testing::TestWithParam<TwinCase> {};

// The transfer and the dry run on the same tree: both end alike, with the
// same report and the same line on standard error; only the transfer
// writes, and only into the file named.
TEST_P(CaseTwins, TransferAndDryRunAgree) {
  const TwinCase& c = GetParam();
  ScratchDir root;
  const auto at = [&](const std::string& relative) {
    return root.path() + "/" + relative;
  };
  for (const std::string& dir : c.dirs) {
    std::filesystem::create_directories(at(dir));
  }
  for (const std::string& log : c.logs) {
    std::filesystem::create_directories(at(log).substr(0, at(log).rfind('/')));
    WriteFile(at(log), SampleLog());
  }
  const std::string old = RecordFor(kSampleLine);
  for (const std::string& file : c.lastusers) {
    std::filesystem::create_directories(
        at(file).substr(0, at(file).rfind('/')));
    WriteFile(at(file), old);
  }
  const auto tree = [&] {
    std::vector<std::string> entries;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(root.path())) {
      entries.push_back(
          entry.path().string() + " " +
          std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const std::vector<std::string> before = tree();
  RunOptions options;
  options.env = {"BGFAX=" + DosPath(at(c.bgfax)),
                 "MCMAIL=" + DosPath(at(c.mcmail))};

  options.args = {"--dry-run", "01"};
  const RunResult dry = RunTrovane(options);
  EXPECT_EQ(tree(), before) << "the dry run changed the tree";
  options.args = {"01"};
  const RunResult transfer = RunTrovane(options);

  EXPECT_EQ(transfer.exit_code, c.exit_code) << transfer.Describe();
  EXPECT_EQ(dry.exit_code, c.exit_code) << dry.Describe();
  EXPECT_EQ(dry.err, transfer.err);
  const std::vector<std::string> reports =
      c.report.empty() ? std::vector<std::string>{}
                       : std::vector<std::string>{c.report};
  EXPECT_EQ(Reports(transfer.out), reports) << transfer.Describe();
  EXPECT_EQ(Reports(dry.out), reports) << dry.Describe();
  if (c.appended.empty()) {
    EXPECT_EQ(tree(), before) << "the transfer changed the tree";
    // The line on standard error says why a name that is there was
    // refused.
    EXPECT_NE(transfer.err.find(": refused, "), std::string::npos)
        << transfer.err;
  } else {
    EXPECT_EQ(ReadFile(at(c.appended)), old + RecordFor(kSampleLine));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseTwins,
    ::testing::Values(
        // Upper-case twins beside the real directories, the variables
        // spelling neither: the forged log in BGFAX/ is not read, and no
        // MCMAIL/MCMAIL1.INH is made.
        TwinCase{"UpperCaseTwinsOfBoth",
                 {"bgfax/FAXIN.LOG", "BGFAX/FAXIN.LOG"},
                 {"mcmail/MCMAIL1.INH"},
                 {"MCMAIL"},
                 "Bgfax",
                 "Mcmail",
                 76,
                 "Path not found",
                 ""},
        TwinCase{"UpperCaseTwinOfMcmail",
                 {"bgfax/FAXIN.LOG"},
                 {"mcmail/MCMAIL1.INH"},
                 {"MCMAIL"},
                 "bgfax",
                 "Mcmail",
                 76,
                 "Path not found",
                 ""},
        // Twins of the file's own name, neither of them MCMAIL1.INH: the
        // name the program adds counts as spelled in upper case, so not
        // even the one that matches the task's "Mcmail1.Inh" is taken.
        TwinCase{"TwinsOfTheLastuserFile",
                 {"bgfax/FAXIN.LOG"},
                 {"mcmail/mcmail1.inh", "mcmail/MCMAIL1.inh"},
                 {},
                 "bgfax",
                 "mcmail",
                 53,
                 "File not found",
                 ""},
        TwinCase{"TwinsOfTheLastuserFileOneAsTheTaskSpellsIt",
                 {"bgfax/FAXIN.LOG"},
                 {"mcmail/mcmail1.inh", "mcmail/Mcmail1.Inh"},
                 {},
                 "bgfax",
                 "mcmail",
                 53,
                 "File not found",
                 ""},
        // One variant alone stands for the name, whatever its case.
        TwinCase{"UpperCaseDirectoryAlone",
                 {"BGFAX/FAXIN.LOG"},
                 {"MCMAIL/MCMAIL1.INH"},
                 {},
                 "Bgfax",
                 "Mcmail",
                 0,
                 "",
                 "MCMAIL/MCMAIL1.INH"},
        TwinCase{"LowerCaseFileAlone",
                 {"bgfax/faxin.log"},
                 {"mcmail/mcmail1.inh"},
                 {},
                 "bgfax",
                 "mcmail",
                 0,
                 "",
                 "mcmail/mcmail1.inh"},
        // Spelled as on the disk: taken, twins or not.
        TwinCase{"SpelledAsOnTheDisk",
                 {"bgfax/FAXIN.LOG", "BGFAX/FAXIN.LOG"},
                 {"mcmail/MCMAIL1.INH", "MCMAIL/MCMAIL1.INH"},
                 {},
                 "bgfax",
                 "mcmail",
                 0,
                 "",
                 "mcmail/MCMAIL1.INH"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InterruptedCase {
  const char* name;
  const char* when;  // strace's: which of the directory's opens fail
  int exit_code;
};

void PrintTo(const InterruptedCase& c, std::ostream* os) {
  *os << c.name;
}

class InterruptedDirectoryRead
    : public ::testing::TestWithParam<InterruptedCase> {};

// The Lastuser file's name differs in case from MCMAIL1.INH, so the run
// reads its directory; the open of that directory answers EINTR. Once, it
// is tried again as every open is; for ever, the run gives up after its
// bounded tries with a device error instead of hanging.
TEST_P(InterruptedDirectoryRead, IsTriedAgainAsAnOpen) {
  TROVANE_SKIP_WITHOUT_STRACE();
  const InterruptedCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string old = RecordFor(kSampleLine);
  const std::string lastuser = dirs.mcmail() + "/mcmail1.inh";
  WriteFile(lastuser, old);
  RunOptions options = dirs.Options();
  options.wrapper =
      StraceWrapper({std::string("openat:error=EINTR:when=") + c.when});
  // Only the calls that name the directory itself: its open for reading.
  options.wrapper.insert(options.wrapper.end() - 2, {"-P", dirs.mcmail()});
  options.timeout = std::chrono::seconds(8);

  RunResult run = RunTrovane(options);

  EXPECT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_code, c.exit_code) << run.Describe();
  EXPECT_EQ(ReadFile(lastuser),
            c.exit_code == 0 ? old + RecordFor(kSampleLine) : old);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedDirectoryRead,
    ::testing::Values(InterruptedCase{"Once", "1", 0},
                      InterruptedCase{"EveryTime", "1+", 57}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane::e2e
