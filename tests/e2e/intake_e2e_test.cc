// The fax log read by the real program from real files: one failure
// report of each kind its faults give, a directory spelt in another case,
// relative and odd BGFAX values. No terminal: standard output goes to a
// file, standard input is /dev/null. The reading of the log's contents is
// checked in faxlog/'s unit tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "run_binary.h"
#include "tmux_harness.h"

namespace trovane::e2e {
namespace {

// Reception entries as BGFAX writes them (examples/FAXIN.LOG): date, time,
// elapsed time, bytes, rate, the fax file, the remote fax ID, pages, notes.
const std::string kEarlier =
    "12-20 16:05 06:24  412677 14400 FAX0234.FAX  +44 20 7946 0018      14  "
    "Finished\r\n";
const std::string kLast =
    "12-21 14:05 02:49  176203 14400 FAX0236.FAX  +1 212 555 0147        6  "
    "Finished\r\n";

class IntakeE2eTest : public ::testing::Test {
 protected:
  IntakeE2eTest() { std::filesystem::create_directories(Mcmail()); }

  std::string Mcmail() const { return dir_.path() + "/mcmail"; }
  std::string Record() const { return ReadFile(Mcmail() + "/MCMAIL1.INH"); }
  bool RecordWritten() const {
    return std::filesystem::exists(Mcmail() + "/MCMAIL1.INH");
  }

  // Writes `contents` as `relative` below the scratch directory.
  void Put(const std::string& relative, const std::string& contents) {
    std::filesystem::path path = dir_.path() + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), contents);
  }

  RunResult Run(const std::string& bgfax, const std::string& cwd = "/") {
    return RunTrovane({.args = {"01"},
                       .env = {"BGFAX=" + bgfax, "MCMAIL=" + Mcmail()},
                       .cwd = cwd});
  }

  // The failure report for `message`, as the whole of standard output:
  // CR LF, the message, where it struck, CR LF.
  void ExpectReport(const RunResult& run, const std::string& message) {
    std::regex report("\r\n" + message +
                      " in module TROVANE  at address "
                      "[0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(run.out, report))
        << "expected \"" << message << "\"; " << run.Describe();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_FALSE(RecordWritten()) << "the Lastuser file was touched";
  }

  ScratchDir dir_;
};

TEST_F(IntakeE2eTest, MissingLog) {
  std::filesystem::create_directories(dir_.path() + "/fax");
  RunResult run = Run(dir_.path() + "/fax");
  ExpectReport(run, "File not found");
  EXPECT_EQ(run.exit_code, 53);
}

TEST_F(IntakeE2eTest, MissingDirectory) {
  ExpectReport(Run(dir_.path() + "/nofax"), "Path not found");
}

TEST_F(IntakeE2eTest, OneTrailingSeparatorIsDropped) {
  // BGFAX as a shell's completion leaves it, ending in "/" or "\": the
  // log in that directory is read.
  Put("fax/FAXIN.LOG", kEarlier + kLast);
  for (const std::string& bgfax :
       {dir_.path() + "/fax/", DosPath(dir_.path() + "/fax") + "\\"}) {
    std::filesystem::remove(Mcmail() + "/MCMAIL1.INH");
    const RunResult run = Run(bgfax);
    EXPECT_EQ(run.exit_code, 0) << bgfax << ": " << run.Describe();
    EXPECT_NE(Record().find("FAX0236.FAX"), std::string::npos) << bgfax;
  }
}

TEST_F(IntakeE2eTest, TwoTrailingSeparatorsMakeAnEmptyName) {
  // Only one separator is dropped: the second names an empty directory,
  // which no directory answers to.
  Put("fax/FAXIN.LOG", kEarlier + kLast);
  ExpectReport(Run(DosPath(dir_.path() + "/fax") + "\\\\"), "Path not found");
}

TEST_F(IntakeE2eTest, OneLineLog) {
  Put("fax/FAXIN.LOG", kLast);
  RunResult run = Run(dir_.path() + "/fax");
  ExpectReport(run, "Input past end of file");
  EXPECT_EQ(run.exit_code, 62);
}

TEST_F(IntakeE2eTest, DirectoryNamedLikeTheLog) {
  std::filesystem::create_directories(dir_.path() + "/fax/FAXIN.LOG");
  ExpectReport(Run(dir_.path() + "/fax"), "Path/File access error");
}

TEST_F(IntakeE2eTest, LineTooLong) {
  Put("fax/FAXIN.LOG", kEarlier + std::string(40000, 'x') + "\r\n" + kLast);
  RunResult run = Run(dir_.path() + "/fax");
  ExpectReport(run, "Illegal function call");
  EXPECT_EQ(run.exit_code, 5);
}

TEST_F(IntakeE2eTest, BadFileName) {
  ExpectReport(Run(dir_.path() + "/fa;x"), "Bad file name");
  ExpectReport(Run("D:\\BGFAX"), "Device unavailable");
}

TEST_F(IntakeE2eTest, DirectoryAndLogFoundIgnoringCase) {
  Put("BgFax/faxin.log", kEarlier + kLast);
  RunResult run = Run(DosPath(dir_.path() + "/bgfax"));
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.out.find("in module"), std::string::npos) << run.Describe();
  ASSERT_TRUE(RecordWritten());
  std::string record = Record();
  EXPECT_NE(record.find("FAX0236.FAX"), std::string::npos);
  EXPECT_NE(record.find("+1 212 555 0147"), std::string::npos);
  EXPECT_EQ(record.find("FAX0234.FAX"), std::string::npos);
  // The log is never written.
  EXPECT_EQ(ReadFile(dir_.path() + "/BgFax/faxin.log"), kEarlier + kLast);
}

TEST_F(IntakeE2eTest, RelativeBgfaxFromTheWorkingDirectory) {
  Put("work/fax/FAXIN.LOG", kEarlier + kLast +
                                "\x1a"
                                "junk after the end");
  RunResult run = Run("fax", dir_.path() + "/work");
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_NE(Record().find("FAX0236.FAX"), std::string::npos);
}

TEST_F(IntakeE2eTest, UnreadableLog) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  Put("fax/FAXIN.LOG", kEarlier + kLast);
  chmod((dir_.path() + "/fax/FAXIN.LOG").c_str(), 0);
  ExpectReport(Run(dir_.path() + "/fax"), "Path/File access error");
}

}  // namespace
}  // namespace trovane::e2e
