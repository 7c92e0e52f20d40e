// The real program on a machine that is unlucky or hostile: system calls
// slowed or failed at chosen points (strace), resource limits (prlimit,
// ulimit), odd files as the log, signals at any moment. Whatever happens, no
// record is lost and every run ends with a report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host_tools.h"
#include "mounts.h"
#include "pty_run.h"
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

// ---- a file-size limit (ulimit -f) ----

struct SizeLimitCase {
  const char* name;
  std::optional<size_t> old_size;  // the Lastuser file's before; none: missing
  size_t limit;                    // bytes a file may reach
};

void PrintTo(const SizeLimitCase& c, std::ostream* os) {
  *os << c.name;
}

class FileSizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

// With SIGXFSZ at its default, as a shell's ulimit -f leaves it, the limit
// is a full disk: the run reports "Disk full", the file is as it was (or
// absent again), and the run is not killed in the middle of its write.
TEST_P(FileSizeLimit, IsAFullDisk) {
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  const SizeLimitCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  std::string old;
  if (c.old_size) {
    for (size_t i = 0; i < *c.old_size; ++i) old += char('a' + i % 26);
    WriteFile(dirs.lastuser(), old);
  }
  RunOptions options = dirs.Options();
  options.wrapper = {ToolPath("prlimit"), "--fsize=" + std::to_string(c.limit)};

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.signal, 0) << run.Describe();
  EXPECT_EQ(run.exit_code, 61) << run.Describe();
  // Standard error is a file under the same limit: the line is whole only
  // where the limit leaves room for it.
  if (c.limit >= 300) {
    EXPECT_TRUE(IsOneFailureLine(run.err, "Disk full")) << run.Describe();
  }
  if (c.old_size) {
    EXPECT_EQ(ReadFile(dirs.lastuser()), old);
  } else {
    EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(SizeLimitCase{"RoomForHalfARecord", 404, 500},
                      SizeLimitCase{"NoRoomAtAll", 404, 404},
                      SizeLimitCase{"NewFileHalfARecord", std::nullopt, 100},
                      SizeLimitCase{"NewFileNoRoom", std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The dry run under the same limit: a record that would cross it fails
// as the transfer's write does, with the same report and line; one that
// stays below it is fine for both. Each case runs the dry run, then the
// transfer.
struct DryLimitCase {
  const char* name;
  std::optional<size_t> old_size;
  size_t limit;
  int code;
};

void PrintTo(const DryLimitCase& c, std::ostream* os) {
  *os << c.name;
}

class DryRunUnderAFileSizeLimit
    : public ::testing::TestWithParam<DryLimitCase> {};

TEST_P(DryRunUnderAFileSizeLimit, FailsAsTheTransferDoes) {
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  const DryLimitCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  std::string old;
  if (c.old_size) {
    old = std::string(*c.old_size, 'o');
    WriteFile(dirs.lastuser(), old);
  }
  RunOptions options = dirs.Options();
  options.wrapper = {ToolPath("prlimit"), "--fsize=" + std::to_string(c.limit)};
  RunOptions dry_options = options;
  dry_options.args = {"--dry-run", "01"};

  const RunResult dry = RunTrovane(dry_options);
  EXPECT_EQ(dry.exit_code, c.code) << dry.Describe();
  if (c.code != 0) {
    EXPECT_EQ(Reports(dry.out), std::vector<std::string>{"Disk full"})
        << dry.Describe();
    EXPECT_EQ(dry.err,
              FailureLineFor(dirs.lastuser(), kFromMcmail, "Disk full"));
  }
  EXPECT_EQ(std::filesystem::exists(dirs.lastuser()), c.old_size.has_value());
  if (c.old_size) {
    EXPECT_EQ(ReadFile(dirs.lastuser()), old);
  }

  const RunResult transfer = RunTrovane(options);
  EXPECT_EQ(transfer.exit_code, dry.exit_code) << transfer.Describe();
  EXPECT_EQ(Reports(transfer.out), Reports(dry.out)) << transfer.Describe();
  EXPECT_EQ(transfer.err, dry.err);
}

// The limits leave room for the dry run's own output (some 500 bytes).
INSTANTIATE_TEST_SUITE_P(
    Limits, DryRunUnderAFileSizeLimit,
    ::testing::Values(DryLimitCase{"RecordCrossesIt", 1000, 1100, 61},
                      DryLimitCase{"RecordEndsAtIt", 1000, 1202, 0},
                      DryLimitCase{"OneByteShort", 1000, 1201, 61},
                      DryLimitCase{"NewFileBelowIt", std::nullopt, 600, 0},
                      DryLimitCase{"FileAtTheLimit", 1100, 1100, 61}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- no handle or no memory left at an open ----

// No descriptor left for the log on a terminal (ulimit -n 4: standard
// input, output and error and the terminal take the four allowed): "Too
// many files", not "File not found".
TEST(OutOfHandles, TheLogIsTooManyFiles) {
#ifdef TROVANE_SHARED_RUNTIME
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  RunOptions transfer = dirs.Options();
  PtyOptions options;
  options.args = transfer.args;
  options.env = transfer.env;
  options.env.push_back("TERM=xterm");
  options.wrapper = {ToolPath("prlimit"), "--nofile=4"};
  PtyProcess run(options);
  ASSERT_TRUE(run.started());
  // The report's words are sent one by one, with cursor moves between.
  ASSERT_TRUE(run.WaitForOutput("files"))
      << "the terminal shows: " << run.output();
  EXPECT_NE(run.output().find("Too"), std::string::npos);
  ASSERT_TRUE(run.WaitForOutput("system"));
  // The type-ahead is emptied just before the wait for a key.
  std::this_thread::sleep_for(milliseconds(300));
  run.Type("\r");
  RunResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 67) << end.Describe();
  EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
}

struct OpenFaultCase {
  const char* name;
  const char* error;  // what the open of the file answers
  bool log;           // the log's open, else the Lastuser file's
  bool lastuser_there;
  int code;
  const char* message;
};

void PrintTo(const OpenFaultCase& c, std::ostream* os) {
  *os << c.name;
}

class OpenFault : public ::testing::TestWithParam<OpenFaultCase> {};

// Every open, each failed by strace with the machine's state: the number
// says what the machine lacks, whatever the file.
TEST_P(OpenFault, SaysWhatTheMachineLacks) {
  TROVANE_SKIP_WITHOUT_STRACE();
  const OpenFaultCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string old = RecordFor(kSampleLine);
  if (c.lastuser_there) WriteFile(dirs.lastuser(), old);
  RunOptions options = dirs.Options();
  options.wrapper = StraceWrapper({std::string("openat:error=") + c.error});
  options.wrapper.insert(options.wrapper.end() - 2,
                         {"-P", c.log ? dirs.log() : dirs.lastuser()});

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.exit_code, c.code) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{c.message})
      << run.Describe();
  if (c.lastuser_there) {
    EXPECT_EQ(ReadFile(dirs.lastuser()), old);
  } else {
    EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Opens, OpenFault,
    ::testing::Values(
        OpenFaultCase{"LogEmfile", "EMFILE", true, false, 67, "Too many files"},
        OpenFaultCase{"LogEnfile", "ENFILE", true, false, 67, "Too many files"},
        OpenFaultCase{"LogEnomem", "ENOMEM", true, false, 7, "Out of memory"},
        OpenFaultCase{"LastuserEmfile", "EMFILE", false, true, 67,
                      "Too many files"},
        OpenFaultCase{"LastuserEnomem", "ENOMEM", false, true, 7,
                      "Out of memory"},
        OpenFaultCase{"CreationEnfile", "ENFILE", false, false, 67,
                      "Too many files"},
        OpenFaultCase{"CreationEnomem", "ENOMEM", false, false, 7,
                      "Out of memory"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- writes the host interrupts forever ----

// Every write to the Lastuser file answers EINTR: the run gives up after a
// bounded number of tries and reports, the file as it was.
TEST(InterruptedForever, AWriteEndsWithAReport) {
  TROVANE_SKIP_WITHOUT_STRACE();
  for (bool there : {true, false}) {
    TransferDirs dirs;
    dirs.WriteLog(SampleLog());
    const std::string old = RecordFor(kSampleLine);
    if (there) WriteFile(dirs.lastuser(), old);
    RunOptions options = dirs.Options();
    options.wrapper = StraceWrapper({"write:error=EINTR"});
    options.wrapper.insert(options.wrapper.end() - 2, {"-P", dirs.lastuser()});
    options.timeout = std::chrono::seconds(8);

    RunResult run = RunTrovane(options);

    EXPECT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.exit_code, 25) << run.Describe();
    EXPECT_EQ(Reports(run.out).front(), "Device fault") << run.Describe();
    if (there) {
      EXPECT_EQ(ReadFile(dirs.lastuser()), old);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
    }
  }
}

// ---- a write-protected disk ----

// The DOS buffer flush before the write-protect decision flushes nothing
// on a hosted machine: sync() would write out every file system of the
// machine, and hang on a dead network mount.
TEST(WriteProtectedDisk, FlushesNoFileSystem) {
  TROVANE_SKIP_WITHOUT_MOUNTS();
  TROVANE_SKIP_WITHOUT_STRACE();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string shown = dirs.root() + "/protected";
  std::filesystem::create_directories(shown);
  ReadOnlyBind bind(dirs.mcmail(), shown);
  ASSERT_TRUE(bind.ok()) << bind.error();
  ScratchDir traces;
  const std::string trace = traces.path() + "/trace";
  RunOptions options = dirs.Options();
  options.env[1] = "MCMAIL=" + DosPath(shown);
  options.wrapper = {ToolPath("strace"), "-f", "-qq", "-o", trace, "-e",
                     "trace=sync,syncfs"};

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.exit_code, 70) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Permission denied"})
      << run.Describe();
  const std::string calls = ReadFile(trace);
  EXPECT_EQ(calls.find("sync()"), std::string::npos) << calls;
}

// ---- upper-case twins ----

// A directory MCMAIL put beside the real mcmail, and BGFAX beside bgfax
// holding a forged log: the names as the variables spell them are the ones
// used, and the twins get and give nothing.
TEST(CaseTwins, TheNamesAsTheVariablesSpellThemWin) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string twin_bgfax = dirs.root() + "/BGFAX";
  const std::string twin_mcmail = dirs.root() + "/MCMAIL";
  std::filesystem::create_directories(twin_bgfax);
  std::filesystem::create_directories(twin_mcmail);
  std::string forged = SampleLog();
  forged.replace(forged.find("ACME"), 4, "EVIL");
  WriteFile(twin_bgfax + "/FAXIN.LOG", forged);

  RunResult run = RunTrovane(dirs.Options());

  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(ReadFile(dirs.lastuser()), RecordFor(kSampleLine));
  EXPECT_FALSE(std::filesystem::exists(twin_mcmail + "/MCMAIL1.INH"));
}

// Entries that differ only in case, none spelled as the variable spells
// it: the path is refused, and standard error says why.
TEST(CaseTwins, NoneSpelledAsGivenRefusesThePath) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  std::filesystem::rename(dirs.mcmail(), dirs.root() + "/Mcmail");
  std::filesystem::create_directories(dirs.root() + "/mcMail");

  RunResult run = RunTrovane(dirs.Options());

  EXPECT_EQ(run.exit_code, 76) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Path not found"})
      << run.Describe();
  EXPECT_NE(run.err.find("differ only in case from mcmail"), std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dirs.root() + "/Mcmail/MCMAIL1.INH"));
  EXPECT_FALSE(std::filesystem::exists(dirs.root() + "/mcMail/MCMAIL1.INH"));
}

// A run whose variables spell the directories as they are on the disk, and
// whose files have their DOS names, reads no directory at all.
TEST(CaseTwins, ATypicalRunReadsNoDirectory) {
  TROVANE_SKIP_WITHOUT_STRACE();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  WriteFile(dirs.lastuser(), "");
  ScratchDir traces;
  const std::string trace = traces.path() + "/trace";
  RunOptions options = dirs.Options();
  options.wrapper = {ToolPath("strace"),         "-f", "-qq", "-o", trace, "-e",
                     "trace=getdents,getdents64"};

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(ReadFile(trace), "");
}

// ---- signals ----

// A signal that ends the run between the creation of the missing Lastuser
// file and its record (the run held there by strace before its locks)
// takes the empty file with it: the directory is left as it was.
TEST(SignalAfterTheCreation, RemovesTheEmptyFileMade) {
  TROVANE_SKIP_WITHOUT_STRACE();
  for (int signal_number : {SIGTERM, SIGHUP, SIGUSR1}) {
    TransferDirs dirs;
    dirs.WriteLog(SampleLog());
    ScratchDir outputs;
    RunOptions options = dirs.Options();
    // Held for two seconds at its first lock, right after the creation.
    options.wrapper = StraceWrapper({"flock:delay_enter=2000000"});
    TrovaneProcess run(options, outputs.path());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(AppearsWithin(dirs.lastuser(), milliseconds(5000)));
    std::this_thread::sleep_for(milliseconds(300));
    pid_t program = ChildOf(run.pid());
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, signal_number), 0);
    RunResult end = run.Wait();
    EXPECT_EQ(end.signal, signal_number) << end.Describe();
    EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()))
        << "signal " << signal_number << " left the file it made";
  }
}

// SIGINT and SIGQUIT are ignored before the terminal is put in raw mode:
// no moment of the run has them end it with the terminal raw.
TEST(BreakSignals, AreIgnoredBeforeTheTerminalIsRaw) {
  TROVANE_SKIP_WITHOUT_STRACE();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  ScratchDir traces;
  const std::string trace = traces.path() + "/trace";
  PtyOptions options;
  options.args = {"01"};
  options.env = dirs.Options().env;
  options.env.push_back("TERM=xterm");
  options.wrapper = {ToolPath("strace"),        "-qq", "-o", trace, "-e",
                     "trace=rt_sigaction,ioctl"};
  PtyProcess run(options);
  ASSERT_TRUE(run.started());
  RunResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 0) << end.Describe();
  const std::string calls = ReadFile(trace);
  const size_t raw = calls.find("TCSETS, {");
  ASSERT_NE(raw, std::string::npos) << calls;
  for (const char* name : {"SIGINT", "SIGQUIT"}) {
    const size_t ignored = calls.find(std::string("rt_sigaction(") + name +
                                      ", {sa_handler=SIG_IGN");
    EXPECT_LT(ignored, raw) << name << " is not ignored before the raw mode:\n"
                            << calls;
  }
}

// ---- out of memory ----

// Address-space limits from where the program cannot even be loaded up to
// where it runs: every run that starts ends with its report ("Out of
// memory", 7) or its record, never with an abort.
TEST(AddressSpaceLimit, EndsInTheReportNotAnAbort) {
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  RunOptions roomy = dirs.Options();
  roomy.wrapper = {ToolPath("prlimit"), "--as=67108864"};
  if (RunTrovane(roomy).exit_code != 0) {
    GTEST_SKIP() << "this build does not run in 64 MiB of address space "
                    "(a sanitizer build?)";
  }
  int reports = 0;
  int transfers = 0;
  for (long limit = 2'000'000; limit <= 4'000'000; limit += 16'384) {
    RunOptions options = dirs.Options();
    options.wrapper = {ToolPath("prlimit"), "--as=" + std::to_string(limit)};
    RunResult run = RunTrovane(options);
    if (run.exit_code == 127 && run.out.empty() &&
        run.err.rfind("trovane: ", 0) != 0) {
      // Refused by the dynamic loader ("error while loading shared
      // libraries", "cannot allocate TLS data structures"), before the
      // program's first step.
      continue;
    }
    EXPECT_EQ(run.signal, 0) << "limit " << limit << ": " << run.Describe();
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 7)
        << "limit " << limit << ": " << run.Describe();
    if (run.exit_code == 7) {
      ++reports;
      EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Out of memory"})
          << "limit " << limit << ": " << run.Describe();
    }
    if (run.exit_code == 0) ++transfers;
  }
  EXPECT_GT(reports, 0);
  EXPECT_GT(transfers, 0);
}

// ---- logs that never end ----

struct OddLogCase {
  const char* name;
  enum Kind { kLinkToZero, kLinkToFull, kFifoWithWriter, kSocket } kind;
};

void PrintTo(const OddLogCase& c, std::ostream* os) {
  *os << c.name;
}

class OddLog : public ::testing::TestWithParam<OddLogCase> {};

// A log that is not a file of a disk is refused at its open, at once, with
// "Path/File access error" (75): nothing of it is read, and the run ends.
TEST_P(OddLog, IsRefusedAtTheOpen) {
  const OddLogCase& c = GetParam();
  TransferDirs dirs;
  int held = -1;
  switch (c.kind) {
    case OddLogCase::kLinkToZero:
      ASSERT_EQ(symlink("/dev/zero", dirs.log().c_str()), 0);
      break;
    case OddLogCase::kLinkToFull:
      ASSERT_EQ(symlink("/dev/full", dirs.log().c_str()), 0);
      break;
    case OddLogCase::kFifoWithWriter:
      ASSERT_EQ(mkfifo(dirs.log().c_str(), 0600), 0);
      // Held open for writing all the while: a reader would wait forever.
      held = open(dirs.log().c_str(), O_RDWR | O_NONBLOCK);
      ASSERT_GE(held, 0);
      break;
    case OddLogCase::kSocket: {
      held = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = dirs.log();
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::copy(path.begin(), path.end(), address.sun_path);
      ASSERT_EQ(
          bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      break;
    }
  }
  RunOptions options = dirs.Options();
  options.timeout = std::chrono::seconds(5);

  RunResult run = RunTrovane(options);
  if (held >= 0) close(held);

  EXPECT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_code, 75) << run.Describe();
  EXPECT_EQ(Reports(run.out),
            std::vector<std::string>{"Path/File access error"})
      << run.Describe();
  EXPECT_TRUE(IsOneFailureLine(run.err, "Path/File access error"))
      << run.Describe();
  EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OddLog,
    ::testing::Values(OddLogCase{"LinkToDevZero", OddLogCase::kLinkToZero},
                      OddLogCase{"LinkToDevFull", OddLogCase::kLinkToFull},
                      OddLogCase{"FifoWithAWriter",
                                 OddLogCase::kFifoWithWriter},
                      OddLogCase{"Socket", OddLogCase::kSocket}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failures after the record is in ----

// The close after the record was written and committed fails (EIO, as a
// network or FUSE file system may answer): the report stays, and standard
// error says the record was written, so that a script does not add it
// twice.
TEST(AfterTheRecord, AFailedCloseSaysTheRecordWasWritten) {
  TROVANE_SKIP_WITHOUT_STRACE();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  WriteFile(dirs.lastuser(), "");
  RunOptions options = dirs.Options();
  options.wrapper = StraceWrapper({"close:error=EIO"});
  options.wrapper.insert(options.wrapper.end() - 2, {"-P", dirs.lastuser()});

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.exit_code, 25) << run.Describe();
  EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Device fault"})
      << run.Describe();
  EXPECT_NE(run.err.find("Device fault (Input/output error); the record was "
                         "written"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(dirs.lastuser()), RecordFor(kSampleLine));
}

// A full disk (a file-size limit) took half the record, and the cut that
// puts the file back fails: standard error says it could not be put back.
TEST(AfterTheRecord, AFailedPutBackIsSaid) {
  TROVANE_SKIP_WITHOUT_STRACE();
  TROVANE_SKIP_WITHOUT_TOOL("prlimit");
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  WriteFile(dirs.lastuser(), std::string(404, 'a'));
  RunOptions options = dirs.Options();
  options.wrapper = {ToolPath("prlimit"), "--fsize=500"};
  std::vector<std::string> strace = StraceWrapper({"ftruncate:error=EIO"});
  strace.insert(strace.end() - 2, {"-P", dirs.lastuser()});
  options.wrapper.insert(options.wrapper.end(), strace.begin(), strace.end());

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.exit_code, 61) << run.Describe();
  EXPECT_NE(run.err.find("Disk full"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("could not be put back as it was (404 bytes)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(dirs.lastuser()).size(), 500u);
}

}  // namespace
}  // namespace trovane::e2e
