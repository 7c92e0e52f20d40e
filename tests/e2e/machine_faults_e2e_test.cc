// The real program on a machine that is unlucky or hostile: system calls
// slowed or failed at chosen points (strace), resource limits (prlimit,
// ulimit), odd files as the log, signals at any moment. Whatever happens, no
// record is lost and every run ends with a report.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_tools.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

using std::chrono::milliseconds;

// Waits up to `limit` for a file to appear.
bool AppearsWithin(const std::string& path, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// ---- a failing run and another run's record ----

// Run A makes the missing Lastuser file and is slowed between the creation
// and its locks; run B finds the new file meanwhile, appends its record and
// ends. A's own write then fails (a file-size limit that B's record alone
// fills). A must not take B's record with it when it puts the directory
// back as it found it: the file it made is no longer empty.
TEST(MadeFile, AFailingRunKeepsTheRecordAnotherRunPutInIt) {
  TROVANE_SKIP_WITHOUT_STRACE();
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string record = RecordFor(kSampleLine);
  ScratchDir outputs;

  RunOptions slow = dirs.Options();
  slow.timeout = std::chrono::seconds(20);
  // SIGXFSZ ignored, so the limit is a full disk whatever the program
  // does with the signal itself.
  slow.wrapper = Then(
      Then(IgnoringSignals("XFSZ"),
           {ToolPath("prlimit"), "--fsize=" + std::to_string(record.size())}),
      StraceWrapper({"fcntl:delay_enter=400000", "flock:delay_enter=400000"}));
  TrovaneProcess a(slow, outputs.path(), "a");
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(AppearsWithin(dirs.lastuser(), milliseconds(10000)));

  RunResult b = RunTrovane(dirs.Options());
  RunResult first = a.Wait();

  EXPECT_EQ(b.exit_code, 0) << b.Describe();
  EXPECT_EQ(first.exit_code, 61) << first.Describe();
  // Standard output is a file under the same limit; the line on standard
  // error is short enough to get through.
  EXPECT_TRUE(IsOneFailureLine(first.err, "Disk full")) << first.Describe();
  ASSERT_TRUE(std::filesystem::exists(dirs.lastuser()))
      << "the record of a run that ended with 0 is lost";
  EXPECT_EQ(CopiesOf(ReadFile(dirs.lastuser()), record), size_t(1));
}

}  // namespace
}  // namespace trovane::e2e
