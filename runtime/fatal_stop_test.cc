#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "console/console.h"
#include "runtime/close.h"
#include "runtime/diagnosis.h"
#include "runtime/fatal_stop_test_world.h"
#include "runtime/open_file.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using namespace fatal_stop_test;

// ---- the report ----

struct MessageCase {
  int number;
  const char* message;
  int exit_code;
};

class FailureReportText : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FailureReportText, OneLineWithMessageModuleAndCallSite) {
  const MessageCase& c = GetParam();
  World world(/*stdin_console=*/true, /*stdout_console=*/false);
  world.system.stdout_bytes = "earlier output";
  EXPECT_EQ(world.Stop(c.number, CallSite{0x1000, 0x00C9}), c.exit_code);
  EXPECT_EQ(world.system.stdout_bytes, "earlier output\r\n" + Text(c.message) +
                                           " in module TROVANE  at address "
                                           "1000:00C9\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureReportText,
    ::testing::Values(
        MessageCase{5, "Illegal function call", 5},
        MessageCase{7, "Out of memory", 7},
        MessageCase{14, "Out of string space", 14},
        MessageCase{24, "Device timeout", 24},
        MessageCase{25, "Device fault", 25},
        MessageCase{27, "Out of paper", 27},
        MessageCase{53, "File not found", 53},
        MessageCase{57, "Device I/O error", 57},
        MessageCase{61, "Disk full", 61},
        MessageCase{62, "Input past end of file", 62},
        MessageCase{63, "Bad record number", 63},
        MessageCase{64, "Bad file name", 64},
        MessageCase{67, "Too many files", 67},
        MessageCase{68, "Device unavailable", 68},
        MessageCase{70, "Permission denied", 70},
        MessageCase{71, "Disk not ready", 71},
        MessageCase{72, "Disk-media error", 72},
        MessageCase{73, "Advanced feature unavailable", 73},
        MessageCase{75, "Path/File access error", 75},
        MessageCase{76, "Path not found", 76},
        MessageCase{255, "Unprintable error", 255},
        // Numbers without a message of their own.
        MessageCase{1, "Unprintable error", 1},
        MessageCase{6, "Unprintable error", 6},
        MessageCase{74, "Unprintable error", 74},
        MessageCase{254, "Unprintable error", 254},
        // Outside one byte: never exit code 0, which would mean success.
        MessageCase{0, "Unprintable error", 255},
        MessageCase{256, "Unprintable error", 255},
        MessageCase{-1, "Unprintable error", 255}),
    [](const auto& info) {
      int n = info.param.number;
      return n < 0 ? std::string("Minus") + std::to_string(-n)
                   : std::string("Number") + std::to_string(n);
    });

TEST(FailureReport, CallSiteInUpperCaseHexadecimal) {
  World world(true, false);
  world.Stop(kDiskFull, CallSite{0xABCD, 0x0F0E});
  EXPECT_EQ(world.system.stdout_bytes,
            "\r\nDisk full in module TROVANE  at address ABCD:0F0E\r\n");
}

// ---- on the screen, with the prompt ----

TEST(FatalStopScreen, MissingLogOnTheConsole) {
  World world;
  EXPECT_EQ(world.Stop(kFileNotFound, kSiteReadFaxLog), kFileNotFound);
  EXPECT_EQ(world.screen.RowText(1), Text(80, ' '));
  EXPECT_EQ(
      world.screen.RowText(2),
      "File not found in module TROVANE  at address 1000:0012" + Text(26, ' '));
  EXPECT_EQ(world.screen.RowText(3), Text(80, ' '));
  EXPECT_EQ(world.screen.RowText(4), kPrompt + Text(49, ' '));
  EXPECT_EQ(world.screen.RowText(5), Text(80, ' '));
  // The report uses no colours of its own.
  EXPECT_EQ(world.screen.Get(2, 1).attr, 0x07);
  EXPECT_EQ(world.keyboard.waits, 1);
  EXPECT_EQ(world.system.pauses, 1);
  EXPECT_TRUE(world.screen.cursor_visible);
  EXPECT_EQ(world.screen.cursor_row, 5);
  EXPECT_EQ(world.screen.cursor_col, 1);
  // Nothing went to a redirected standard output.
  EXPECT_EQ(world.system.stdout_bytes, "");
}

// The summary's closing rule fills its row and leaves the cursor behind
// it: the report's line end only brings it to the next row.
TEST(FatalStopScreen, AfterARuleThatFillsItsRow) {
  World world;
  world.console.WriteItem(Text(80, '\xCD'));
  world.Stop(kAdvancedFeature, kSiteOpenLastuser);
  EXPECT_EQ(world.screen.RowText(1), Text(80, '\xCD'));
  EXPECT_EQ(world.screen.RowText(2, 1, 28), "Advanced feature unavailable");
  EXPECT_EQ(world.screen.RowText(3), Text(80, ' '));
  EXPECT_EQ(world.screen.RowText(4, 1, 31), kPrompt);
  EXPECT_EQ(world.screen.cursor_row, 5);
  EXPECT_EQ(world.screen.cursor_col, 1);
}

TEST(FatalStopScreen, KeysTypedBeforeOrDuringThePauseDoNotEndThePrompt) {
  World world;
  world.keyboard.type_ahead = {{'a', 0x1E}};
  world.system.during_pause = [&] {
    world.keyboard.type_ahead.push_back({'b', 0x30});
  };
  world.keyboard.arriving_later = {{'c', 0x2E}};
  world.Stop(kFileNotFound, kSiteReadFaxLog);
  EXPECT_EQ(world.keyboard.discards, 1);
  EXPECT_EQ(world.keyboard.waits, 1);
  // The key that ended the wait is the one pressed after the prompt.
  EXPECT_TRUE(world.keyboard.type_ahead.empty());
  EXPECT_TRUE(world.keyboard.arriving_later.empty());
}

TEST(FatalStopScreen, PromptIsVisibleBeforeTheWait) {
  World world;
  int presents_at_wait = -1;
  Text row4_at_wait;
  // The wait is the keyboard's; what the screen shows then is what counts.
  struct WatchingKeyboard : FakeKeyboard {
    std::function<void()> on_wait;
    BiosKey WaitKey() override {
      on_wait();
      return FakeKeyboard::WaitKey();
    }
  } keyboard;
  keyboard.on_wait = [&] {
    presents_at_wait = world.screen.presents;
    row4_at_wait = world.screen.RowText(4, 1, 31);
  };
  Platform platform{world.system, world.disk, world.screen, keyboard};
  Console console(platform);
  Runtime runtime{platform, console, world.files};
  ASSERT_EQ(StartUpCheck(runtime), StartUp::kRun);
  console.ClearScreen();
  int presents_before = world.screen.presents;
  FatalStop(runtime, kFileNotFound, kSiteReadFaxLog);
  EXPECT_GT(presents_at_wait, presents_before);
  EXPECT_EQ(row4_at_wait, kPrompt);
}

struct FlagsCase {
  const char* name;
  bool stdin_console;
  bool stdout_console;
  bool prompt;
};

class PromptFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(PromptFlags, PromptOnlyWhenBothAreTheConsole) {
  const FlagsCase& c = GetParam();
  World world(c.stdin_console, c.stdout_console);
  world.Stop(kFileNotFound, kSiteReadFaxLog);
  EXPECT_EQ(world.keyboard.waits, c.prompt ? 1 : 0);
  EXPECT_EQ(world.keyboard.discards, c.prompt ? 1 : 0);
  EXPECT_EQ(world.system.pauses, c.prompt ? 1 : 0);
  const Text report = "File not found in module TROVANE  at address 1000:0012";
  if (c.stdout_console) {
    EXPECT_EQ(world.screen.RowText(2, 1, int(report.size())), report);
    EXPECT_EQ(world.system.stdout_bytes, "");
    EXPECT_EQ(world.screen.RowText(4, 1, 31) == kPrompt, c.prompt);
  } else {
    // Redirected: the report goes into the output, nothing to the screen.
    EXPECT_EQ(world.system.stdout_bytes, "\r\n" + report + "\r\n");
    EXPECT_EQ(world.screen.RowText(2), Text(80, ' '));
  }
  // The start-up state is put back on every way out.
  EXPECT_FALSE(world.system.intercepting);
  EXPECT_TRUE(world.system.break_checking);
  EXPECT_TRUE(world.screen.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, PromptFlags,
    ::testing::Values(FlagsCase{"BothConsole", true, true, true},
                      FlagsCase{"StdoutRedirected", true, false, false},
                      FlagsCase{"StdinRedirected", false, true, false},
                      FlagsCase{"BothRedirected", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the close step ----

TEST(FatalStopClose, NoOpenFileAddsNothing) {
  World world(true, false);
  world.Stop(kFileNotFound, kSiteReadFaxLog);
  EXPECT_TRUE(world.disk.log.empty());
  EXPECT_EQ(Count(world.system.stdout_bytes, " in module "), 1u);
}

// The record's write at the end of the run meets a write fault, and so

// does everything after it: one report for the failure, one more from the

// close step, one prompt.

// A failure in the close step is reported with its own number and the

// first report's call site; the next file is still closed.

// A file that fails to close and is not released by its failure is given

// back without being tried again.

// The file in progress was released by its failure: the close step finds

// nothing more to do.

// A file that its failure left open (a refused seek) is closed by the close

// step without a word and without being touched.

// ---- what the start-up check changed ----

TEST(RestoreStartUpState, PutsBackWhatWasFound) {
  for (bool found : {true, false}) {
    World world;
    world.system.break_checking = found;
    ASSERT_EQ(StartUpCheck(world.runtime), StartUp::kRun);
    EXPECT_FALSE(world.system.break_checking);
    EXPECT_TRUE(world.system.intercepting);
    world.console.WriteItem("abc");
    RestoreStartUpState(world.runtime);
    EXPECT_EQ(world.system.break_checking, found);
    EXPECT_FALSE(world.system.intercepting);
    EXPECT_TRUE(world.screen.cursor_visible);
    EXPECT_EQ(world.screen.cursor_row, 1);
    EXPECT_EQ(world.screen.cursor_col, 4);
    // The screen is neither cleared nor recoloured.
    EXPECT_EQ(world.screen.RowText(1, 1, 3), "abc");
    RestoreStartUpState(world.runtime);
    EXPECT_EQ(world.system.break_checking, found);
  }
}

}  // namespace
}  // namespace trovane
