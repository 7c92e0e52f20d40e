// The DOS build's runtime and its test tools, in DOSBox: what every
// other DOS test stands on.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../e2e/run_binary.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

// Every program of the DOS build is a small-model MZ .EXE as DOS loads it:
// the header's page counts give the file's length, there are no
// relocations, the code starts the load module at CS 0, and DS = SS (the
// paragraph after the code). DOS is asked for at least the data segment up
// to the stack's top and at most the whole 64 KiB segment; TROVANE.EXE
// needs less than 48 KiB of it, so it loads where little memory is free.
TEST(DosExecutable, HeaderDescribesTheImage) {
  std::vector<std::string> programs = kTools;
  programs.push_back("TROVANE.EXE");
  for (const std::string& name : programs) {
    SCOPED_TRACE(name);
    std::string exe = e2e::ReadFile(DosProgram(name));
    ASSERT_GE(exe.size(), 64u);
    auto word = [&](size_t at) {
      return unsigned(uint8_t(exe[at])) | unsigned(uint8_t(exe[at + 1])) << 8;
    };
    EXPECT_EQ(exe.substr(0, 2), "MZ");
    unsigned last_page = word(2), pages = word(4);
    EXPECT_EQ((pages - (last_page != 0)) * 512 + last_page, exe.size());
    EXPECT_EQ(word(6), 0u);  // relocations
    unsigned header = word(8) * 16;
    EXPECT_EQ(header, 32u);
    unsigned ss = word(0x0E), sp = word(0x10), ip = word(0x14), cs = word(0x16);
    EXPECT_EQ(cs, 0u);
    unsigned code_size = ss * 16;
    EXPECT_LT(ip, code_size);
    EXPECT_LE(code_size, 0x10000u);
    // The image beyond the code is the data segment's start.
    size_t file_data = exe.size() - header - code_size;
    unsigned least = word(0x0A), most = word(0x0C);
    // At least up to the stack's top, and not a paragraph more.
    EXPECT_GE(file_data + least * 16, sp + 4u);
    EXPECT_LT(file_data + least * 16, sp + 4u + 16);
    // At most the whole segment.
    EXPECT_GE(file_data + most * 16, 0x10000u - 16);
    EXPECT_LE(file_data + most * 16, 0x10000u);
    EXPECT_LE(sp, 0xFFFCu);
    EXPECT_EQ(sp % 2, 0u);
    if (name == "TROVANE.EXE") {
      EXPECT_LT(sp + 4u, 56u * 1024);
    }
  }
}

// The runtime check computes the same things natively and on DOS: the
// static constructor, the memory functions, std::string, 64-bit division
// and a heap churned through and then joined into large blocks.
TEST(DosRuntime, ComputesWhatTheNativeBuildComputes) {
  DosMachine dos;
  dos.Install({"RTCHECK.EXE"});
  DosRun run = dos.Run({"RTCHECK > RT.TXT"});
  ASSERT_TRUE(run.finished);

  e2e::ScratchDir native;
  std::string command =
      std::string(TROVANE_RTCHECK) + " > " + native.File("rt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string expected = e2e::ReadFile(native.File("rt"));
  ASSERT_NE(expected.find("end\r\n"), std::string::npos);
  EXPECT_EQ(dos.Get("RT.TXT").value_or("(none)"), expected);
}

TEST(DosTools, ScreenDumpHoldsTheCellsAndTheCursor) {
  DosMachine dos;
  dos.Install({"SCRDUMP.EXE"});
  DosRun run =
      dos.Run({"CLS", "ECHO first line", "ECHO  second", "SCRDUMP S.BIN"});
  ASSERT_TRUE(run.finished);
  auto screen = ParseScreenDump(dos.Get("S.BIN").value_or(""));
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->video_mode, 3);
  EXPECT_EQ(screen->RowText(1).substr(0, 11), "first line ");
  EXPECT_EQ(screen->RowText(2).substr(0, 8), " second ");
  EXPECT_EQ(screen->RowText(3), std::string(80, ' '));
  EXPECT_EQ(screen->cells[0][0].attr, 0x07);
  // The shell's echo leaves the cursor at the start of the next row.
  EXPECT_EQ(screen->cursor_row, 3);
  EXPECT_EQ(screen->cursor_col, 1);
  EXPECT_FALSE(screen->cursor_hidden);
}

TEST(DosTools, ScreenDumpWithoutAFileNameFails) {
  DosMachine dos;
  dos.Install({"SCRDUMP.EXE"});
  std::vector<std::string> lines{"SCRDUMP"};
  for (const std::string& line : ErrorLevelTo("EL.TXT")) lines.push_back(line);
  ASSERT_TRUE(dos.Run(lines).finished);
  EXPECT_EQ(dos.Get("EL.TXT").value_or(""), "2\r\n");
}

// The BIOS type-ahead holds 15 keys: the 16th is refused, and so is a
// word that is not four hexadecimal digits. Each case on a machine of its
// own, all at once.
TEST(DosTools, KeysGoIntoTheTypeAheadUntilItIsFull) {
  struct Case {
    std::string words;
    std::string level;
  };
  std::string fifteen = "1C0D 011B 3B00 4800";
  for (int i = 4; i < 15; ++i) fifteen += " 1E61";
  const std::vector<Case> cases{
      {"1C0D", "0\r\n"},  {"", "0\r\n"},
      {fifteen, "0\r\n"}, {fifteen + " 1E61", "1\r\n"},
      {"1C0", "1\r\n"},   {"1C0G", "1\r\n"},
  };
  std::vector<std::unique_ptr<DosMachine>> machines;
  std::vector<DosRun> runs(cases.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < cases.size(); ++i) {
    machines.push_back(std::make_unique<DosMachine>());
    machines[i]->Install({"KEYIN.EXE"});
    std::vector<std::string> batch{"KEYIN " + cases[i].words};
    for (const std::string& line : ErrorLevelTo("EL.TXT"))
      batch.push_back(line);
    threads.emplace_back([&, i, batch] { runs[i] = machines[i]->Run(batch); });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(runs[i].finished) << cases[i].words;
    EXPECT_EQ(machines[i]->Get("EL.TXT").value_or(""), cases[i].level)
        << cases[i].words;
  }
}

// The program's INT 24h handler, called as DOS calls it for a call that
// is not the program's own (CRITRUN's test has the program's calls): it
// answers "fail" (3), or "ignore" (0) while the flush asks for that, records
// the low byte of DI as the code and a character device only for a non-disk
// error (AH bit 7) whose device attribute has bit 15, and gives every
// other register back. Removing it restores the vector it replaced.
TEST(DosCriticalErrorHandler, AnswersAndRecordsAsDosExpects) {
  DosMachine dos;
  dos.Install({"CRITCHK.EXE"});
  ASSERT_TRUE(dos.Run({"CRITCHK > CR.TXT"}).finished);
  std::string out = dos.Get("CR.TXT").value_or("");
  std::istringstream lines(out);
  std::string line;
  int calls = 0;
  while (std::getline(lines, line) && line.find("->") != std::string::npos) {
    SCOPED_TRACE(line);
    unsigned ah, di, attribute, ignoring, al, code, character, kept;
    ASSERT_EQ(std::sscanf(line.c_str(), "%x %x %x %u -> %x %x %u %u", &ah, &di,
                          &attribute, &ignoring, &al, &code, &character, &kept),
              8);
    EXPECT_EQ(al, ignoring ? 0u : 3u);
    EXPECT_EQ(code, di & 0xFF);
    EXPECT_EQ(character != 0, (ah & 0x80) != 0 && (attribute & 0x8000) != 0);
    EXPECT_EQ(kept, 1u);
    ++calls;
  }
  EXPECT_EQ(calls, 9);
  EXPECT_NE(out.find("recorded after Clear: none\r\n"), std::string::npos);
  EXPECT_NE(out.find("installed 1 restored 1\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace trovane::dos_test
