// Files another program holds in ways other than a lock the run meets at
// once: a lease (as Samba's kernel oplocks take one) that the run's open
// breaks, and a lock kept on a file its holder deletes while the run waits.
// Each is a file held by another program: the run waits for it as for a
// lock, within the same 2 seconds, and then fails with 70.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

using std::chrono::milliseconds;

// tests/posix/lease_holder.cc, run as another program: its lines read as
// they come, a line written to it, and killed and reaped at the end
// whatever happened.
class Holder {
 public:
  explicit Holder(std::vector<std::string> args) {
#ifdef TROVANE_LEASE_HOLDER
    int output[2];
    int input[2];
    // A socket for its standard input: a write after its end fails with
    // EPIPE (MSG_NOSIGNAL) instead of ending the test with SIGPIPE.
    if (pipe2(output, O_CLOEXEC) != 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
      close(output[0]);
      close(output[1]);
      return;
    }
    std::string program = TROVANE_LEASE_HOLDER;
    std::vector<char*> argv{program.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input[1], STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(output[1]);
    close(input[1]);
    from_ = output[0];
    to_ = input[0];
#else
    (void)args;
#endif
  }
  ~Holder() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // The next line it says, within `limit`; empty when none came.
  std::string NextLine(milliseconds limit = milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const size_t end = said_.find('\n');
      if (end != std::string::npos) {
        std::string line = said_.substr(0, end);
        said_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (from_ < 0 || left.count() <= 0) return "";
      pollfd ready = {from_, POLLIN, 0};
      if (poll(&ready, 1, int(left.count())) <= 0) continue;
      char bytes[256];
      const ssize_t got = read(from_, bytes, sizeof bytes);
      if (got <= 0) return "";
      said_.append(bytes, size_t(got));
    }
  }

  void Tell(const std::string& line) {
    const std::string text = line + "\n";
    if (to_ >= 0) send(to_, text.data(), text.size(), MSG_NOSIGNAL);
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
  int to_ = -1;
  std::string said_;
};

// Skips the test where the holder cannot hold the file as asked (no
// helper in this build, leases refused here).
#define TROVANE_SKIP_UNLESS_HELD(first_line)                        \
  do {                                                              \
    const std::string said = (first_line);                          \
    if (said.rfind("unsupported", 0) == 0) GTEST_SKIP() << said;    \
    ASSERT_EQ(said, "ready") << "the holder did not take the file"; \
  } while (0)

#ifndef TROVANE_LEASE_HOLDER
#define TROVANE_SKIP_WITHOUT_HOLDER() \
  GTEST_SKIP() << "no lease_holder in this build (Linux only)"
#else
#define TROVANE_SKIP_WITHOUT_HOLDER() \
  do {                                \
  } while (0)
#endif

enum class Held { kLastuser, kLog };

struct LeaseCase {
  const char* name;
  Held file;
  const char* lease;  // "read" or "write"
  int release_ms;     // how long after the break the holder gives it up
  std::vector<std::string> args;
  int exit_code;
};

void PrintTo(const LeaseCase& c, std::ostream* os) {
  *os << c.name;
}

class LeaseHeld : public ::testing::TestWithParam<LeaseCase> {};

// A lease broken by the run's open: a holder that gives it up within the
// wait lets the run go on as if nothing had held it; one that keeps it
// makes the run give up after the wait, with "Permission denied".
TEST_P(LeaseHeld, IsWaitedForAsALock) {
  TROVANE_SKIP_WITHOUT_HOLDER();
  const LeaseCase& c = GetParam();
  TransferDirs dirs;
  dirs.WriteLog(SampleLog());
  const std::string old = RecordFor(kSampleLine);
  WriteFile(dirs.lastuser(), old);
  const std::string held = c.file == Held::kLog ? dirs.log() : dirs.lastuser();
  Holder holder({"lease", c.lease, std::to_string(c.release_ms), held});
  TROVANE_SKIP_UNLESS_HELD(holder.NextLine());
  RunOptions options = dirs.Options();
  options.args = c.args;

  RunResult run = RunTrovane(options);

  EXPECT_EQ(run.exit_code, c.exit_code) << run.Describe();
  const bool transfer = c.args.size() == 1;
  // A write lease is broken by any open, a read lease by one for writing:
  // the transfer's of the Lastuser file. (The log is read, and a dry run's
  // open need not write.)
  const bool breaks = c.lease == std::string("write") ||
                      (transfer && c.file == Held::kLastuser);
  const std::string source = c.file == Held::kLog ? "BGFAX" : kFromMcmail;
  if (c.exit_code == 0) {
    // The run went on once the holder had given the file up.
    if (breaks) {
      EXPECT_GE(run.elapsed, milliseconds(c.release_ms));
    } else {
      // Nothing was broken, so nothing was waited for: a read lease (a
      // Samba oplock) outlives a dry run and a listing beside it.
      EXPECT_LT(run.elapsed, milliseconds(c.release_ms)) << run.Describe();
    }
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dirs.lastuser()),
              transfer ? old + RecordFor(kSampleLine) : old);
    if (c.args[0] == "--list") {
      EXPECT_NE(run.out, "");
    }
  } else {
    // The whole wait, and no more.
    EXPECT_GE(run.elapsed, milliseconds(1500)) << run.Describe();
    EXPECT_LT(run.elapsed, milliseconds(c.release_ms)) << run.Describe();
    EXPECT_EQ(ReadFile(dirs.lastuser()), old);
    if (c.args[0] == "--list") {
      EXPECT_NE(run.err.find("): Permission denied"), std::string::npos)
          << run.Describe();
    } else {
      EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Permission denied"})
          << run.Describe();
      EXPECT_EQ(run.err,
                FailureLineFor(held, source,
                               "Permission denied (held by another program)"));
    }
  }
  if (breaks) {
    EXPECT_EQ(holder.NextLine(), "broken");
  }
}

const std::vector<std::string> kTransfer = {"01"};
const std::vector<std::string> kDryRun = {"--dry-run", "01"};
const std::vector<std::string> kList = {"--list", "01"};

INSTANTIATE_TEST_SUITE_P(
    Cases, LeaseHeld,
    ::testing::Values(
        LeaseCase{"WriteLeaseLetGoTransfer", Held::kLastuser, "write", 500,
                  kTransfer, 0},
        LeaseCase{"WriteLeaseLetGoDryRun", Held::kLastuser, "write", 500,
                  kDryRun, 0},
        LeaseCase{"WriteLeaseLetGoList", Held::kLastuser, "write", 500, kList,
                  0},
        LeaseCase{"ReadLeaseLetGoTransfer", Held::kLastuser, "read", 500,
                  kTransfer, 0},
        LeaseCase{"ReadLeaseLetGoDryRun", Held::kLastuser, "read", 500, kDryRun,
                  0},
        LeaseCase{"WriteLeaseKeptTransfer", Held::kLastuser, "write", 3500,
                  kTransfer, 70},
        LeaseCase{"WriteLeaseKeptDryRun", Held::kLastuser, "write", 3500,
                  kDryRun, 70},
        LeaseCase{"WriteLeaseKeptList", Held::kLastuser, "write", 3500, kList,
                  70},
        LeaseCase{"ReadLeaseKeptDryRun", Held::kLastuser, "read", 3500, kDryRun,
                  0},
        LeaseCase{"ReadLeaseKeptList", Held::kLastuser, "read", 3500, kList, 0},
        LeaseCase{"ReadLeaseKeptTransfer", Held::kLastuser, "read", 3500,
                  kTransfer, 70},
        // The log is opened read-only: only a write lease is broken.
        LeaseCase{"LogWriteLeaseLetGo", Held::kLog, "write", 500, kTransfer, 0},
        LeaseCase{"LogWriteLeaseKept", Held::kLog, "write", 3500, kTransfer,
                  70},
        LeaseCase{"LogReadLease", Held::kLog, "read", 3500, kTransfer, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether process `pid` has `path` open, looked at until `limit` passes.
bool ComesToHold(pid_t pid, const std::string& path, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  do {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(entry.path(), unreadable) == path) {
        return true;
      }
    }
    std::this_thread::sleep_for(milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// The holder deletes the file while the run waits for its locks, and keeps
// them past the wait: the file was held by another program all along, and
// the run says so (not that it could not be opened); nothing is made in
// its place.
TEST(DeletedByItsHolder, IsAFileHeldByAnotherProgram) {
  TROVANE_SKIP_WITHOUT_HOLDER();
  for (const auto& args : {kTransfer, kDryRun}) {
    SCOPED_TRACE(args.front());
    TransferDirs dirs;
    dirs.WriteLog(SampleLog());
    WriteFile(dirs.lastuser(), RecordFor(kSampleLine));
    Holder holder({"lock", dirs.lastuser()});
    TROVANE_SKIP_UNLESS_HELD(holder.NextLine());
    RunOptions options = dirs.Options();
    options.args = args;
    ScratchDir outputs;
    TrovaneProcess process(options, outputs.path());
    ASSERT_TRUE(ComesToHold(process.pid(), dirs.lastuser(), milliseconds(1500)))
        << "the run never opened the file";
    holder.Tell("unlink");
    ASSERT_EQ(holder.NextLine(), "deleted");

    RunResult run = process.Wait();

    EXPECT_EQ(run.exit_code, 70) << run.Describe();
    EXPECT_EQ(Reports(run.out), std::vector<std::string>{"Permission denied"});
    EXPECT_EQ(run.err,
              FailureLineFor(dirs.lastuser(), kFromMcmail,
                             "Permission denied (held by another program)"));
    EXPECT_FALSE(std::filesystem::exists(dirs.lastuser()));
  }
}

}  // namespace
}  // namespace trovane::e2e
