// The real program on input nobody meant to give it: logs holding every
// byte value, lines across the end of the block the backend reads through,
// logs of hundreds of megabytes, huge environment values, command tails at
// their limit, bytes beyond ASCII in paths. Each run gives its message or
// its result; none crashes or hangs, and none ever changes the log. What
// the reader makes of a log's bytes is the unit tests' (faxlog/): here is
// what the real program and its backend add to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mounts.h"
#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

// The message of each error number a run here can end with.
std::string MessageOf(int code) {
  switch (code) {
    case 5: return "Illegal function call";
    case 53: return "File not found";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 68: return "Device unavailable";
    case 76: return "Path not found";
    default: return "error " + std::to_string(code);
  }
}

// Neither crashed nor hung, ended with `code` and its one report (none for
// 0); standard error got one line naming that failure, nothing after a
// success.
void ExpectEnd(const RunResult& run, int code, const std::string& what) {
  ASSERT_TRUE(run.started) << what;
  EXPECT_FALSE(run.timed_out) << what << ": " << run.Describe();
  EXPECT_EQ(run.signal, 0) << what << ": " << run.Describe();
  EXPECT_EQ(run.exit_code, code) << what << ": " << run.Describe();
  std::vector<std::string> reports;
  if (code != 0) reports.push_back(MessageOf(code));
  EXPECT_EQ(Reports(run.out), reports) << what << ": " << run.Describe();
  if (code == 0) {
    EXPECT_EQ(run.err, "") << what;
  } else {
    EXPECT_TRUE(IsOneFailureLine(run.err, MessageOf(code)))
        << what << ": " << run.err;
  }
}

// One transfer on a log of its own, and what it must come to.
struct LogRun {
  std::string what;
  std::string log;
};

// Runs each log in its own directories, several at once, and holds every
// outcome to the plain reading of that log.
void RunLogs(const std::vector<LogRun>& cases) {
  std::vector<std::unique_ptr<TransferDirs>> dirs;
  std::vector<RunOptions> runs;
  std::vector<FileStamp> logs;
  for (const LogRun& c : cases) {
    dirs.push_back(std::make_unique<TransferDirs>());
    dirs.back()->WriteLog(c.log);
    logs.push_back(StampOf(dirs.back()->log()));
    runs.push_back(dirs.back()->Options());
  }
  std::vector<RunResult> results = RunTrovaneEach(runs);
  for (size_t i = 0; i < cases.size(); ++i) {
    const LogReading reading = ReadLogPlainly(cases[i].log);
    const int code = ExitCodeFor(reading);
    ExpectEnd(results[i], code, cases[i].what);
    const std::string written = ReadFile(dirs[i]->lastuser());
    if (code == 0) {
      EXPECT_EQ(written, RecordFor(reading.line)) << cases[i].what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(dirs[i]->lastuser()))
          << cases[i].what;
    }
    EXPECT_EQ(StampOf(dirs[i]->log()), logs[i]) << cases[i].what;
  }
}

std::string Hex(int byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[byte >> 4], kDigits[byte & 15]} + "h";
}

// ---- log contents ----

TEST(BadLog, EveryByteValueAtTheFieldEdges) {
  // Where the fields begin and end, and between them.
  const size_t kColumns[] = {1,  5,  6,  7,  11, 18, 25,
                             33, 44, 45, 46, 65, 72, 79};
  std::vector<LogRun> cases;
  for (int byte = 0; byte < 256; ++byte) {
    std::string line = kSampleLine;
    for (size_t column : kColumns) line[column - 1] = char(byte);
    cases.push_back({"byte " + Hex(byte), "FIRST LINE\r\n" + line + "\r\n"});
    // The same byte also ends the log, with and without a line end.
    cases.push_back(
        {"byte " + Hex(byte) + " last",
         "FIRST LINE\r\n" + kSampleLine + std::string(1, char(byte))});
  }
  RunLogs(cases);
}

// Lines that cross the end of the block the program reads through (256 KiB
// on the hosts): what is kept of a line between two reads, and of the last
// line once the next read has overwritten its block.
TEST(BadLog, LinesAcrossTheEndOfAReadBlock) {
  const size_t kBlock = 256 * 1024;
  // Sample lines up to `before` bytes ahead of the block's end.
  auto filler = [](size_t up_to) {
    std::string log = "FIRST LINE\r\n";
    while (log.size() + kSampleLine.size() + 2 <= up_to) {
      log += kSampleLine + "\r\n";
    }
    return log + std::string(up_to - log.size(), 'f') + "\r\n";
  };
  const std::string near = filler(kBlock - 1000);
  std::string nul_split;
  for (int i = 0; i < 327; ++i) nul_split += std::string(100, 'n') + '\0';
  // The last line's CR is the block's last byte, its LF the next one's first.
  std::string cr_lf_on_the_edge = filler(kBlock - 3 - kSampleLine.size());
  cr_lf_on_the_edge += kSampleLine + "\r\n";
  ASSERT_EQ(cr_lf_on_the_edge.size(), kBlock + 1);
  ASSERT_EQ(cr_lf_on_the_edge[kBlock - 1], '\r');
  RunLogs({
      {"a line of 32,766 bytes across it, then one more",
       near + std::string(32766, 'x') + "\r\n" + kSampleLine + "\r\n"},
      {"the last line, 32,766 bytes across it",
       near + kSampleLine.substr(0, 40) + std::string(32726, 'y') + "\r\n"},
      {"the last line across it, no line end",
       near + std::string(500, 'z') + kSampleLine},
      {"32,767 bytes across it", near + std::string(32767, 'x') + "\r\nB\r\n"},
      {"NULs through a line across it, just below",
       near + nul_split + std::string(66, 'r') + "\r\n"},
      {"NULs through a line across it, at the limit",
       near + nul_split + std::string(67, 'r') + "\r\nB\r\n"},
      {"CR LF on the block's end", cr_lf_on_the_edge},
      {"CR LF on the block's end, one more line",
       cr_lf_on_the_edge + kSampleLine.substr(0, 50) + "\r\n"},
      // The read that brings the 1Ah fills the whole block again.
      {"CR LF on the block's end, then 1Ah and a block of junk",
       cr_lf_on_the_edge + "\x1a" + std::string(kBlock, 'j')},
  });
}

// ---- logs of hundreds of megabytes ----

// Where a big log goes: a tmpfs where one can be mounted, so that writing
// it puts no load on the disk for the other tests; /tmp otherwise.
class BigLog : public ::testing::Test {
 protected:
  static constexpr size_t kMiB = size_t(1) << 20;
  static constexpr size_t kSize = 300 * kMiB;

  void SetUp() override {
    std::string why;
    if (CanMount(&why)) {
      tmpfs_.emplace(dirs_.bgfax(), kSize + 16 * kMiB);
      ASSERT_TRUE(tmpfs_->ok()) << tmpfs_->error();
    }
  }

  // The log: `head`, then `body_size` bytes of `body` lines (or a hole of
  // NULs when `body` is empty), then `tail`.
  void WriteLog(const std::string& head, const std::string& body,
                size_t body_size, const std::string& tail) {
    int fd = open(dirs_.log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, head.data(), head.size()), ssize_t(head.size()));
    if (body.empty()) {
      ASSERT_EQ(lseek(fd, off_t(body_size), SEEK_CUR),
                off_t(head.size() + body_size));
    } else {
      std::string chunk;
      while (chunk.size() + body.size() <= kMiB) chunk += body;
      for (size_t done = 0; done < body_size; done += chunk.size()) {
        ASSERT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
      }
    }
    ASSERT_EQ(write(fd, tail.data(), tail.size()), ssize_t(tail.size()));
    close(fd);
  }

  // Runs the transfer: its end, within the time allowed, and the log
  // untouched.
  RunResult Run() {
    struct stat before;
    stat(dirs_.log().c_str(), &before);
    RunOptions options = dirs_.Options();
    options.timeout = std::chrono::seconds(15);
    RunResult run = RunTrovane(options);
    struct stat after;
    stat(dirs_.log().c_str(), &after);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    return run;
  }

  TransferDirs dirs_;
  std::optional<Tmpfs> tmpfs_;
};

TEST_F(BigLog, AnOverlongLineNearTheEndIsIllegalFunctionCall) {
  WriteLog("RECEIVED FAXES\r\n", kSampleLine + "\r\n", kSize,
           std::string(40000, 'L') + "\r\n" + kSampleLine + "\r\n");
  RunResult run = Run();
  ExpectEnd(run, 5, "overlong line");
  EXPECT_FALSE(std::filesystem::exists(dirs_.lastuser()));
}

TEST_F(BigLog, AnOrdinaryBigLogGivesItsLastLine) {
  WriteLog("RECEIVED FAXES\r\n", "OLDER RECEPTION " + kSampleLine + "\r\n",
           kSize, kSampleLine + "\r\n");
  RunResult run = Run();
  ExpectEnd(run, 0, "big log");
  EXPECT_EQ(ReadFile(dirs_.lastuser()), RecordFor(kSampleLine));
}

// What a crash leaves in a log being written: blocks that read back as
// NULs. They vanish from the line they fall in.
TEST_F(BigLog, HundredsOfMegabytesOfNulsAreReadThrough) {
  WriteLog("RECEIVED FAXES\r\n" + kSampleLine.substr(0, 10), "", kSize,
           kSampleLine.substr(10) + "\r\n");
  RunResult run = Run();
  ExpectEnd(run, 0, "NULs");
  EXPECT_EQ(ReadFile(dirs_.lastuser()), RecordFor(kSampleLine));
}

// ---- environment, command tail, working directory ----

class OddSetting : public ::testing::Test {
 protected:
  void SetUp() override { dirs_.WriteLog(SampleLog()); }

  // Runs with `options`, expects `code`, and the log left alone.
  RunResult Run(const RunOptions& options, int code, const std::string& what) {
    const FileStamp log = StampOf(dirs_.log());
    RunResult run = RunTrovane(options);
    ExpectEnd(run, code, what);
    EXPECT_EQ(StampOf(dirs_.log()), log) << what;
    return run;
  }
  bool Appended() const {
    return ReadFile(dirs_.lastuser()) == RecordFor(kSampleLine);
  }

  TransferDirs dirs_;
};

TEST_F(OddSetting, EnvironmentValuesOf4000Bytes) {
  const std::string bgfax = DosPath(dirs_.bgfax());
  const std::string mcmail = DosPath(dirs_.mcmail());
  const std::string huge(4000 - 7, 'A');
  struct Case {
    const char* what;
    std::vector<std::string> env;
    int code;
    bool appended;
  };
  // "C:\.\.\..." and "C:\..\..\...": 4,000 bytes that come down to the
  // directory itself.
  std::string dots = "C:";
  while (dots.size() + bgfax.size() < 4000) dots += "\\.";
  dots += bgfax.substr(2);
  std::string ups = "C:";
  while (ups.size() + bgfax.size() < 4000) ups += "\\..";
  ups += bgfax.substr(2);
  const std::vector<Case> cases = {
      {"BGFAX too long", {"BGFAX=C:\\" + huge, "MCMAIL=" + mcmail}, 64, false},
      {"MCMAIL too long", {"BGFAX=" + bgfax, "MCMAIL=C:\\" + huge}, 64, false},
      {"BGFAX of dot components",
       {"BGFAX=" + dots, "MCMAIL=" + mcmail},
       0,
       true},
      {"BGFAX climbing above the root",
       {"BGFAX=" + ups, "MCMAIL=" + mcmail},
       0,
       true},
      {"a huge unrelated variable",
       {"NOISE=" + huge, "BGFAX=" + bgfax, "MCMAIL=" + mcmail},
       0,
       true},
      {"entries that only look like BGFAX",
       {"BGFAX", "BGFAXX=C:\\NONE", "bgfax=C:\\NONE", "=C:\\NONE",
        "BGFAX=" + bgfax, "BGFAX=C:\\SECOND", "MCMAIL=" + mcmail},
       0,
       true},
      {"BGFAX with a trailing space",
       {"BGFAX=" + bgfax + " ", "MCMAIL=" + mcmail},
       76,
       false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dirs_.lastuser());
    RunOptions options;
    options.args = {"01"};
    options.env = c.env;
    Run(options, c.code, c.what);
    EXPECT_EQ(Appended(), c.appended) << c.what;
  }
}

TEST_F(OddSetting, CommandTailsAtTheirLimit) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* file;  // the Lastuser file that gets the record
  };
  // The tail is a space and the arguments, cut at 126 bytes.
  const std::vector<Case> cases = {
      {"125 bytes, the last one 1",
       {std::string(124, '0') + "1"},
       0,
       "MCMAIL1.INH"},
      {"cut at 126 right after a 2",
       {std::string(124, '0') + "2" + std::string(80, '9')},
       0,
       "MCMAIL2.INH"},
      {"many arguments, cut after a 3",
       {std::string(60, '0'), std::string(63, '0') + "3", "999999"},
       0,
       "MCMAIL3.INH"},
      {"125 bytes ending beyond ASCII",
       {std::string(124, '0') + "\xFF"},
       64,
       nullptr},
      {"125 bytes ending in a dot", {std::string(124, '0') + "."}, 64, nullptr},
      {"a CR inside ends the tail", {"04\r9"}, 0, "MCMAIL4.INH"},
      {"spaces only: the usage run", {std::string(125, ' ')}, 0, nullptr},
  };
  for (const Case& c : cases) {
    RunOptions options = dirs_.Options();
    options.args = c.args;
    Run(options, c.code, c.what);
    if (c.file != nullptr) {
      EXPECT_EQ(ReadFile(dirs_.mcmail() + "/" + c.file), RecordFor(kSampleLine))
          << c.what;
    }
    std::filesystem::remove_all(dirs_.mcmail());
    std::filesystem::create_directories(dirs_.mcmail());
  }
}

TEST_F(OddSetting, BytesBeyondAsciiInPaths) {
  const std::string odd = dirs_.root() + "/caf\xC3\xA9";
  std::filesystem::create_directories(odd + "/bgfax");
  WriteFile(odd + "/bgfax/FAXIN.LOG", SampleLog());
  struct Case {
    const char* what;
    std::string bgfax;
    std::string mcmail;
    std::string cwd;
    int code;
  };
  const std::vector<Case> cases = {
      {"in BGFAX", DosPath(odd + "/bgfax"), DosPath(dirs_.mcmail()), "/", 64},
      {"in MCMAIL", DosPath(dirs_.bgfax()), DosPath(odd), "/", 64},
      {"in the working directory, BGFAX relative", "bgfax",
       DosPath(dirs_.mcmail()), odd, 64},
      {"in the working directory, paths absolute", DosPath(dirs_.bgfax()),
       DosPath(dirs_.mcmail()), odd, 0},
      {"a Latin-1 byte in BGFAX", DosPath(dirs_.bgfax()) + "\\\xE9",
       DosPath(dirs_.mcmail()), "/", 64},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dirs_.lastuser());
    const FileStamp odd_log = StampOf(odd + "/bgfax/FAXIN.LOG");
    RunOptions options;
    options.args = {"01"};
    options.env = {"BGFAX=" + c.bgfax, "MCMAIL=" + c.mcmail};
    options.cwd = c.cwd;
    Run(options, c.code, c.what);
    EXPECT_EQ(Appended(), c.code == 0) << c.what;
    EXPECT_EQ(StampOf(odd + "/bgfax/FAXIN.LOG"), odd_log) << c.what;
  }
}

// The working directory has been removed: with no current directory to
// name, a relative BGFAX has no drive to stand on.
TEST_F(OddSetting, AWorkingDirectoryThatIsGone) {
  const std::string gone = dirs_.root() + "/gone";
  std::filesystem::create_directories(gone);
  RunOptions options = dirs_.Options();
  options.env[0] = "BGFAX=bgfax";
  options.cwd = "";  // the test's own, which is about to go
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(home, 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  std::filesystem::remove(gone);
  ScratchDir outputs;
  TrovaneProcess process(options, outputs.path());
  const bool back = fchdir(home) == 0;
  close(home);
  ASSERT_TRUE(back);
  ASSERT_TRUE(process.started());
  RunResult run = process.Wait();
  ExpectEnd(run, 68, "working directory gone");
  EXPECT_FALSE(std::filesystem::exists(dirs_.lastuser()));
}

}  // namespace
}  // namespace trovane::e2e
