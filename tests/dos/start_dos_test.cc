// What TROVANE.EXE does before anything else, in DOSBox: its processor
// check and the start-up check's DOS version. DOSBox is a 386 or later,
// where the check lets the run go on; TRV8086.EXE and TRV286.EXE are the
// program with a stand-in for what the check reads from FLAGS, as an 8086
// and a 286 give it, and must end with the refusal line alone and
// errorlevel 3, having run nothing else: no screen cleared, no file made.
// Too old a DOS (VER SET 2 0) ends with its own line and the same
// errorlevel.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../e2e/run_binary.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

struct Start {
  const char* program;
  const char* version;  // VER SET's words; "" for DOSBox's own
  std::string out;      // standard output, redirected
  int errorlevel;
  bool runs;  // the transfer runs: the record is appended
};

TEST(DosStart, TheProcessorAndTheDosVersionAreCheckedFirst) {
  const std::vector<std::string> programs{"TROVANE.EXE", "TRV8086.EXE",
                                          "TRV286.EXE", "SCRDUMP.EXE"};
  if (!DosBoxAvailable(programs)) GTEST_SKIP() << DosBoxMissing(programs);
  const std::string refusal = "\r\nRequires a 386 or later";
  const std::vector<Start> starts{
      {"TROVANE", "", "", 0, true},
      {"TRV8086", "", refusal, 3, false},
      {"TRV286", "", refusal, 3, false},
      {"TRV8086", "2 0", refusal, 3, false},
      {"TROVANE", "2 0", "\r\nRequires DOS 2.10 or later", 3, false},
      // Past the start-up check: the Lastuser file's sharing mode is
      // refused before DOS 3.0.
      {"TROVANE", "2 10", "", 73, false},
  };
  const std::string log =
      e2e::ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
  for (const Start& start : starts) {
    SCOPED_TRACE(std::string(start.program) + " on DOS " +
                 (*start.version ? start.version : "as DOSBox reports it"));
    DosMachine dos;
    dos.Install(programs);
    dos.Put("BGFAX\\FAXIN.LOG", log);
    dos.MakeDirectory("MCMAIL");
    dos.Put("EMPTY.TXT", "");
    std::vector<std::string> batch{"SET BGFAX=C:\\BGFAX",
                                   "SET MCMAIL=C:\\MCMAIL"};
    if (*start.version)
      batch.push_back(std::string("VER SET ") + start.version);
    batch.push_back("CLS");
    batch.push_back("ECHO before the run");
    batch.push_back(std::string(start.program) + " 01 < EMPTY.TXT");
    for (const std::string& line : ErrorLevelTo("EL1.TXT")) {
      batch.push_back(line);
    }
    batch.push_back("SCRDUMP S.BIN");
    batch.push_back(std::string(start.program) + " 02 < EMPTY.TXT > OUT.TXT");
    for (const std::string& line : ErrorLevelTo("EL2.TXT")) {
      batch.push_back(line);
    }
    ASSERT_TRUE(dos.Run(batch).finished);
    const std::string level = std::to_string(start.errorlevel) + "\r\n";
    EXPECT_EQ(dos.Get("EL1.TXT"), std::optional(level));
    EXPECT_EQ(dos.Get("EL2.TXT"), std::optional(level));
    const std::optional<std::string> out = dos.Get("OUT.TXT");
    ASSERT_TRUE(out.has_value());
    if (start.runs || start.out.empty()) {
      EXPECT_EQ(out->find("Requires"), std::string::npos) << *out;
    } else {
      EXPECT_EQ(*out, start.out);
    }
    EXPECT_EQ(dos.Get("MCMAIL\\MCMAIL1.INH").has_value(), start.runs);
    EXPECT_EQ(dos.Get("MCMAIL\\MCMAIL2.INH").has_value(), start.runs);
    auto screen = ParseScreenDump(dos.Get("S.BIN").value_or(""));
    ASSERT_TRUE(screen.has_value());
    if (!start.out.empty()) {
      // Nothing but the line: the screen as the batch file left it.
      EXPECT_EQ(screen->RowText(1).substr(0, 15), "before the run ");
      EXPECT_EQ(screen->RowText(2), std::string(80, ' '));
      EXPECT_EQ(
          screen->RowText(3),
          start.out.substr(2) + std::string(80 - start.out.size() + 2, ' '));
    } else if (start.runs) {
      // The run cleared the screen and drew its summary.
      EXPECT_NE(screen->RowText(1).substr(0, 15), "before the run ");
    }
  }
}

}  // namespace
}  // namespace trovane::dos_test
