// What a sysop meets first with the DOS program, in DOSBox: the options a
// user tries (-v, -V, -version, -H) write no record, a trailing backslash
// on BGFAX or MCMAIL is dropped, and with too little free memory DOS does
// not load the program at all, so that the event batch's test of the
// errorlevel must tell that apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "../e2e/run_binary.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

class DosTrapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DosBoxAvailable({"TROVANE.EXE"})) {
      GTEST_SKIP() << "DOS build tests skipped: "
                   << DosBoxMissing({"TROVANE.EXE"});
    }
  }
};

void Append(std::vector<std::string>& batch, const std::string& line,
            const std::string& level_file) {
  batch.push_back(line);
  for (const std::string& l : ErrorLevelTo(level_file)) batch.push_back(l);
}

const std::string kLevelZero = "0\r\n";
const std::string kLevelTwo = "2\r\n";

// A .COM program that ends with the errorlevel given, as BGFAX ends with 4
// after it has received a fax: MOV AX,4Cnnh; INT 21h.
std::string ExitWith(int level) {
  return std::string("\xB8") + char(level) + "\x4C\xCD\x21";
}

// A .COM program that sets DOS's date: MOV AH,2Bh; MOV CX,year; MOV DH,
// month and DL,day (MOV DX); INT 21h; then MOV AX,4C00h; INT 21h.
std::string SetDate(int year, int month, int day) {
  return std::string("\xB4\x2B\xB9") + char(year & 0xFF) + char(year >> 8) +
         "\xBA" + char(day) + char(month) + "\xCD\x21\xB8" +
         std::string(1, '\0') + "\x4C\xCD\x21";
}

std::string ExampleLog() {
  return e2e::ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
}

// -v and -V ask for the version, -version and -H are refused: none of them
// names a task (they once wrote MCMAILV.INH, MCMAILN.INH, MCMAILH.INH).
TEST_F(DosTrapsTest, AWordBeginningWithADashIsAnOption) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG", ExampleLog());
  dos.MakeDirectory("MC");
  std::vector<std::string> batch = {"SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\MC"};
  Append(batch, "TROVANE -v>V1.TXT", "V1EL.TXT");
  Append(batch, "TROVANE -V>V2.TXT", "V2EL.TXT");
  Append(batch, "TROVANE --version>V3.TXT", "V3EL.TXT");
  Append(batch, "TROVANE -version>V4.TXT", "V4EL.TXT");
  Append(batch, "TROVANE -H>H1.TXT", "H1EL.TXT");
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(30)).finished);
  const std::optional<std::string> version = dos.Get("V3.TXT");
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->rfind("Trovane ", 0), 0u) << *version;
  EXPECT_EQ(dos.Get("V1.TXT"), version);
  EXPECT_EQ(dos.Get("V2.TXT"), version);
  for (const char* level : {"V1EL.TXT", "V2EL.TXT", "V3EL.TXT"}) {
    EXPECT_EQ(dos.Get(level), std::optional(kLevelZero)) << level;
  }
  for (const char* level : {"V4EL.TXT", "H1EL.TXT"}) {
    EXPECT_EQ(dos.Get(level), std::optional(kLevelTwo)) << level;
  }
  // The refusal's line goes to standard error, the console: the files
  // standard output was sent to stay empty.
  EXPECT_EQ(dos.Get("V4.TXT"), std::optional(std::string()));
  EXPECT_EQ(dos.Get("H1.TXT"), std::optional(std::string()));
  for (const char* file : {"MCMAILV.INH", "MCMAILN.INH", "MCMAILH.INH"}) {
    EXPECT_FALSE(dos.Get(std::string("MC\\") + file).has_value()) << file;
  }
}

// Options stand before the task in any order: BGFAX named as the
// receiver is a run without it, and --catch-up goes with --dry-run; one
// after the task, or one that is not built yet, is refused with
// errorlevel 2 and nothing written.
TEST_F(DosTrapsTest, OptionsStandBeforeTheTask) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG", ExampleLog());
  dos.MakeDirectory("MC");
  std::vector<std::string> batch = {"SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\MC"};
  Append(batch, "TROVANE --from=bgfax --dry-run 01>DRY.TXT", "DRYEL.TXT");
  Append(batch, "TROVANE --dry-run 01 --catch-up>AFTER.TXT", "AFTEREL.TXT");
  Append(batch, "TROVANE --catch-up --dry-run 01>CATCH.TXT", "CATCHEL.TXT");
  Append(batch, "TROVANE --from mgetty 01>MGETTY.TXT", "MGETTYEL.TXT");
  Append(batch, "TROVANE --dry-run --list 01>LIST.TXT", "LISTEL.TXT");
  Append(batch, "TROVANE --from bgfax 02>NUL", "BGFAXEL.TXT");
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(30)).finished);
  EXPECT_EQ(dos.Get("DRYEL.TXT"), std::optional(kLevelZero));
  EXPECT_NE(dos.Get("DRY.TXT").value_or("").find(
                "\r\nDry run: would create C:\\MC\\MCMAIL1.INH with record 1 "
                "(202 bytes)\r\n"),
            std::string::npos);
  EXPECT_EQ(dos.Get("CATCHEL.TXT"), std::optional(kLevelZero));
  EXPECT_NE(
      dos.Get("CATCH.TXT")
          .value_or("")
          .find("\r\nDry run: would create C:\\MC\\MCMAIL1.INH with record 1 "
                "(1 fax)\r\n"),
      std::string::npos);
  for (const char* name : {"AFTER", "MGETTY", "LIST"}) {
    EXPECT_EQ(dos.Get(std::string(name) + "EL.TXT"), std::optional(kLevelTwo))
        << name;
    EXPECT_EQ(dos.Get(std::string(name) + ".TXT"), std::optional(std::string()))
        << name;
  }
  EXPECT_FALSE(dos.Get("MC\\MCMAIL1.INH").has_value());
  EXPECT_EQ(dos.Get("BGFAXEL.TXT"), std::optional(kLevelZero));
  EXPECT_EQ(dos.Get("MC\\MCMAIL2.INH").value_or("").size(), 202u);
}

// The record's year is the fax's, by the date DOS keeps (set here by INT
// 21h 2Bh, to two days the machine is unlikely to be on): a fax of 12-21
// carried over on 2 January keeps the old year, a 02-29 gets the last leap
// year, a date that is no MM-DD today's year.
TEST_F(DosTrapsTest, TheRecordsYearIsTheFaxsByTheDateDosKeeps) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  const std::string log = ExampleLog();
  // The example log's last line, with another date in its columns 1-5.
  const size_t last = log.rfind("\r\n", log.size() - 3) + 2;
  const std::string line = log.substr(last);
  const struct {
    const char* date;
    const char* task;  // the directory BG<task> and the file MCMAIL<task>.INH
    const char* end;   // of the record
  } cases[] = {{"12-21", "C", "12-212026  "},
               {"02-29", "J", "02-292024  "},
               {"01-03", "B", "01-032026  "},
               {"1-2  ", "A", "1-2  2027  "},
               // And on 1 March 2028, after a 29 February.
               {"02-29", "K", "02-292028  "},
               {"03-02", "L", "03-022027  "},
               {"12-21", "M", "12-212027  "}};
  dos.MakeDirectory("MC");
  dos.Put("JAN2.COM", SetDate(2027, 1, 2));
  dos.Put("MAR1.COM", SetDate(2028, 3, 1));
  std::vector<std::string> batch = {"JAN2", "SET MCMAIL=C:\\MC"};
  for (const auto& c : cases) {
    if (*c.task == 'K') batch.push_back("MAR1");
    dos.Put(std::string("BG") + c.task + "\\FAXIN.LOG",
            log + c.date + line.substr(5));
    batch.push_back(std::string("SET BGFAX=C:\\BG") + c.task);
    batch.push_back(std::string("TROVANE ") + c.task + ">NUL");
  }
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(30)).finished);
  for (const auto& c : cases) {
    const std::string record =
        dos.Get(std::string("MC\\MCMAIL") + c.task + ".INH").value_or("");
    ASSERT_EQ(record.size(), 202u) << c.date;
    EXPECT_EQ(record.substr(191), c.end) << c.date;
  }
}

// BGFAX and MCMAIL as a sysop types them after "DIR C:\BGFAX\": the
// backslash at the end is dropped, and the record goes in.
TEST_F(DosTrapsTest, ATrailingBackslashIsDropped) {
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  dos.Put("BGFAX\\FAXIN.LOG", ExampleLog());
  dos.MakeDirectory("MC");
  std::vector<std::string> batch = {"SET BGFAX=C:\\BGFAX\\",
                                    "SET MCMAIL=C:\\MC\\"};
  Append(batch, "TROVANE 01>NUL", "EL.TXT");
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(30)).finished);
  EXPECT_EQ(dos.Get("EL.TXT"), std::optional(kLevelZero));
  const std::optional<std::string> record = dos.Get("MC\\MCMAIL1.INH");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->size(), 202u);
  EXPECT_NE(record->find("FAX0236.FAX"), std::string::npos);
}

// The event batch lines of README.TXT, as a sysop copies them: the block
// that follows the line naming them, up to the first empty line, without
// its indent.
std::vector<std::string> ReadmeEventLines() {
  const std::string text =
      e2e::ReadFile(std::string(TROVANE_SOURCE_DIR) + "/docs/zip-readme.txt");
  const std::string intro = "right after the line that runs BGFAX";
  size_t at = text.find(intro);
  if (at == std::string::npos) return {};
  at = text.find("\n\n", at);
  if (at == std::string::npos) return {};
  at += 2;
  std::vector<std::string> lines;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.empty()) break;
    lines.push_back(line.substr(line.find_first_not_of(' ')));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

struct EventCase {
  const char* name;
  int bgfax_level;        // what BGFAX left
  int kilobytes_held;     // conventional memory held by LOADFIX first
  bool log = true;        // FAXIN.LOG is there
  bool record;            // MCMAIL1.INH holds the record afterwards
  const char* error_log;  // what TROVANE.ERR holds ("" none)
};

class DosEventBatchTest : public DosTrapsTest,
                          public ::testing::WithParamInterface<EventCase> {};

// The README's lines after BGFAX's errorlevel: Trovane runs only after a
// fax (4), and a Trovane that DOS could not load, which leaves the
// errorlevel as BGFAX left it, is told apart from one that failed.
TEST_P(DosEventBatchTest, RunsTrovaneOnlyAfterAFaxAndTellsWhatHappened) {
  const EventCase& c = GetParam();
  const std::vector<std::string> lines = ReadmeEventLines();
  ASSERT_GE(lines.size(), 5u) << "README.TXT's event batch lines not found";
  DosMachine dos;
  dos.Install({"TROVANE.EXE"});
  dos.MakeDirectory("BGFAX");
  if (c.log) dos.Put("BGFAX\\FAXIN.LOG", ExampleLog());
  dos.MakeDirectory("MCMAIL");
  dos.Put("BGFAX\\TROVANE.EXE", *dos.Get("TROVANE.EXE"));
  dos.Put("FAKEBG.COM", ExitWith(c.bgfax_level));
  std::vector<std::string> batch;
  if (c.kilobytes_held > 0) {
    batch.push_back("LOADFIX -" + std::to_string(c.kilobytes_held));
  }
  batch.push_back("FAKEBG");
  batch.insert(batch.end(), lines.begin(), lines.end());
  ASSERT_TRUE(dos.Run(batch, std::chrono::seconds(30)).finished);
  const std::optional<std::string> record = dos.Get("MCMAIL\\MCMAIL1.INH");
  EXPECT_EQ(record.has_value() && record->size() == 202u, c.record);
  const std::string errors = dos.Get("BGFAX\\TROVANE.ERR").value_or("");
  if (*c.error_log == '\0') {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_NE(errors.find(c.error_log), std::string::npos) << errors;
  }
}

// DOSBox has 632 KB of conventional memory free: LOADFIX -560 leaves
// about 71 KB, less than TROVANE.EXE asks for, -480 about 151 KB.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosEventBatchTest,
    ::testing::Values(
        EventCase{"AFax", 4, 0, true, true, ""},
        EventCase{"AFaxWithLittleMemoryLeft", 4, 480, true, true, ""},
        EventCase{"NoFax", 0, 0, true, false, ""},
        EventCase{"ADifferentEnd", 5, 0, true, false, ""},
        EventCase{"NotEnoughMemory", 4, 560, true, false, "did not run"},
        EventCase{"NoLog", 4, 0, false, false, "failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The memory DOS must find free to load a program, from its MZ header:
// the PSP's 256 bytes, the load module and the least memory beyond it.
size_t LoadSize(const std::string& exe) {
  auto word = [&](size_t at) {
    return size_t(uint8_t(exe[at])) | size_t(uint8_t(exe[at + 1])) << 8;
  };
  size_t file = word(4) * 512;
  if (word(2) != 0) file = file - 512 + word(2);
  const size_t module = file - word(8) * 16;
  return 256 + (module + 15) / 16 * 16 + word(10) * 16;
}

// README.TXT and the manual quote the load size in whole KB, rounded up:
// a program that grows past it must have its manuals changed with it.
TEST(DosLoadSizeTest, TheManualsQuoteWhatTheProgramNeeds) {
  const std::string path = DosProgram("TROVANE.EXE");
  const std::string exe = e2e::ReadFile(path);
  if (exe.size() < 28) GTEST_SKIP() << "no DOS build: " << path;
  const size_t kb = (LoadSize(exe) + 1023) / 1024;
  const std::regex quoted("([0-9]+) KB of free conventional memory");
  for (const char* text : {"/docs/zip-readme.txt", "/docs/manual-dos.txt"}) {
    const std::string words =
        e2e::ReadFile(std::string(TROVANE_SOURCE_DIR) + text);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(words, match, quoted)) << text;
    EXPECT_EQ(match[1].str(), std::to_string(kb))
        << text << ": TROVANE.EXE loads in " << LoadSize(exe) << " bytes";
  }
}

}  // namespace
}  // namespace trovane::dos_test
