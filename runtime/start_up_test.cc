/*
 * Runs StartUpCheck against a fake platform and checks both its result and its side effects. The
 * table-driven test covers DOS versions on each side of the two limits, and shows that a refusal
 * changes nothing but the recorded version. The other two tests cover a refusal while standard
 * output is the console, and the copying of the handles' state into the console's flags. Each
 * check gets a fresh fake, console and runtime, so no state carries over.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "runtime/diagnosis.h"
#include "runtime/open_file.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

struct VersionCase {
  const char* name;
  DosVersion version;
  StartUp result;
  // The exact bytes expected on standard output; empty both for a run and for the silent refusal
  // below DOS 2.
  Text output;
};

class StartUpVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(StartUpVersions, RefusesWhatIsTooOld) {
  const VersionCase& c = GetParam();
  // Both settings are needed: false shows that the found value replaces the saved field's default
  // of true, and true shows that a refusal does not switch checking off.
  for (bool break_found : {true, false}) {
    FakePlatform fake;
    fake.system.version = c.version;
    fake.system.break_checking = break_found;
    // Both handles redirected: a settled console would say so.
    fake.system.stdin_console = false;
    fake.system.stdout_console = false;
    // A filler unlike a blank screen, so that clearing it would show as well as writing to it.
    fake.screen.FillAll(Cell{'#', 0x1E});
    Console console(fake.platform);
    OpenFiles files;
    Runtime runtime{fake.platform, console, files};

    EXPECT_EQ(StartUpCheck(runtime), c.result);
    EXPECT_EQ(fake.system.stdout_bytes, c.output);
    // The screen is left alone whatever the version.
    EXPECT_EQ(fake.screen.RowText(1), Text(80, '#'));
    EXPECT_EQ(fake.screen.RowText(25), Text(80, '#'));
    EXPECT_EQ(fake.screen.presents, 0);
    // Holds for refusals too, as the version is stored before it is judged.
    EXPECT_EQ(runtime.version.Packed(), c.version.Packed());
    if (c.result == StartUp::kRun) {
      EXPECT_TRUE(fake.system.intercepting);
      EXPECT_FALSE(fake.system.break_checking);
      EXPECT_EQ(runtime.diagnosis.saved_break_checking, break_found);
      EXPECT_FALSE(console.stdin_is_console());
      EXPECT_FALSE(console.stdout_is_console());
    } else {
      // Nothing was changed, so there is nothing to put back.
      EXPECT_FALSE(fake.system.intercepting);
      EXPECT_EQ(fake.system.break_checking, break_found);
      // The handles are redirected, so true here means the flags still have their initial values.
      EXPECT_TRUE(console.stdin_is_console());
      EXPECT_TRUE(console.stdout_is_console());
    }
  }
}

// Repeats the text in start_up.cc, which is local to that file; a change to one needs the other.
const Text kRefusal = "\r\nRequires DOS 2.10 or later";

// The limit lies between 2.09 (2 * 256 + 9 = 521) and 2.10 (522).
INSTANTIATE_TEST_SUITE_P(
    Versions, StartUpVersions,
    ::testing::Values(VersionCase{"Dos1_00", {1, 0}, StartUp::kEnd, ""},
                      VersionCase{"Dos1_25", {1, 25}, StartUp::kEnd, ""},
                      VersionCase{"Dos0", {0, 99}, StartUp::kEnd, ""},
                      VersionCase{"Dos2_00", {2, 0}, StartUp::kEnd, kRefusal},
                      VersionCase{"Dos2_01", {2, 1}, StartUp::kEnd, kRefusal},
                      VersionCase{"Dos2_09", {2, 9}, StartUp::kEnd, kRefusal},
                      VersionCase{"Dos2_10", {2, 10}, StartUp::kRun, ""},
                      VersionCase{"Dos2_11", {2, 11}, StartUp::kRun, ""},
                      VersionCase{"Dos3_00", {3, 0}, StartUp::kRun, ""},
                      VersionCase{"Dos5_00", {5, 0}, StartUp::kRun, ""},
                      VersionCase{"Dos7_10", {7, 10}, StartUp::kRun, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal goes to handle 1 even when it is the console: the console
// has not been set up yet and its rules do not apply.
TEST(StartUpCheck, RefusalOnTheConsoleGoesStraightToStandardOutput) {
  FakePlatform fake;
  fake.system.version = {2, 0};
  Console console(fake.platform);
  OpenFiles files;
  Runtime runtime{fake.platform, console, files};
  EXPECT_EQ(StartUpCheck(runtime), StartUp::kEnd);
  EXPECT_EQ(fake.system.stdout_bytes, kRefusal);
  EXPECT_EQ(fake.screen.RowText(1), Text(80, ' '));
}

TEST(StartUpCheck, SettlesTheConsoleFlags) {
  for (bool in : {true, false}) {
    for (bool out : {true, false}) {
      FakePlatform fake;
      fake.system.stdin_console = in;
      fake.system.stdout_console = out;
      Console console(fake.platform);
      OpenFiles files;
      Runtime runtime{fake.platform, console, files};
      // Stops the test on a refusal, since the flags would then be unsettled and the checks below
      // meaningless.
      ASSERT_EQ(StartUpCheck(runtime), StartUp::kRun);
      EXPECT_EQ(console.stdin_is_console(), in);
      EXPECT_EQ(console.stdout_is_console(), out);
    }
  }
}

}  // namespace
}  // namespace trovane
