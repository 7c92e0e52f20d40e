// The world of the fatal stop's tests: a run past the start-up check on
// the fakes, and what its reports are checked with.
#ifndef TROVANE_RUNTIME_FATAL_STOP_TEST_WORLD_H_
#define TROVANE_RUNTIME_FATAL_STOP_TEST_WORLD_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/failure.h"
#include "console/console.h"
#include "runtime/diagnosis.h"
#include "runtime/open_file.h"
#include "runtime/runtime.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane::fatal_stop_test {

using testing::FakeDisk;
using testing::FakeKeyboard;
using testing::FakeScreen;
using testing::FakeSystem;

inline const Text kPrompt = "Hit any key to return to system";

// A system on which something can happen during the pause before the key
// wait, as a key typed by the user.
struct PausingSystem : FakeSystem {
  std::function<void()> during_pause;
  void ShortPause() override {
    FakeSystem::ShortPause();
    if (during_pause) during_pause();
  }
};

// A run that has got past the start-up check and cleared the screen.
struct World {
  explicit World(bool stdin_console = true, bool stdout_console = true) {
    system.stdin_console = stdin_console;
    system.stdout_console = stdout_console;
    disk.AddDirectory("C:\\BBS");
    EXPECT_EQ(StartUpCheck(runtime), StartUp::kRun);
    console.SetColours(7, 0);
    console.ClearScreen();
  }
  int Stop(int number, CallSite site) {
    return FatalStop(runtime, number, site);
  }
  // Runs the step and the fatal stop after its failure, as `main` does.
  int Run(const std::function<void()>& step) {
    Outcome outcome = Attempt(step);
    if (outcome.failed()) return Stop(outcome.number, outcome.site);
    ADD_FAILURE() << "the step " << testing::Describe(outcome);
    return 0;
  }
  PausingSystem system;
  FakeDisk disk;
  FakeScreen screen;
  FakeKeyboard keyboard;
  Platform platform{system, disk, screen, keyboard};
  Console console{platform};
  OpenFiles files;
  Runtime runtime{platform, console, files};
};

inline size_t Count(const Text& haystack, const Text& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != Text::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace trovane::fatal_stop_test

#endif  // TROVANE_RUNTIME_FATAL_STOP_TEST_WORLD_H_
