/*
 * Starts the program as a child process with its output sent to files, waits for it within a time
 * limit, and turns the way it ended into a RunResult. The constructor spawns the child and notes
 * the start time; Wait polls until the child ends or the limit passes, then reads both files and
 * deletes them. The pid and the reaped flag tie the methods together: signals go out only while
 * the child is unreaped, and the destructor kills and reaps whatever Wait did not collect. The two
 * free functions at the end wrap this for one run and for batches.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <sstream>
#include <thread>

#include "host_tools.h"
#include "tmux_harness.h"

namespace trovane::e2e {
namespace {

// How often a waiting test looks whether the run has ended. Short, as the
// concurrency tests time every run.
constexpr std::chrono::microseconds kPollInterval{500};

// Numbers the output files, so that runs sharing a directory and a name do not overwrite each
// other: "run-1.out", then "run-2.out". Atomic, as tests may start runs from several threads.
std::atomic<int> g_runs{0};

// The loop variable is unsigned so that bytes from 0x80 up index kHex correctly: 0xC4 gives 12 and
// 4, shown as \xC4.
std::string Printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += char(c);
    }
  }
  return shown;
}

}  // namespace

// Expects an absolute path, whose leading slash becomes the root's backslash: "/tmp/a" gives
// "C:\tmp\a".
std::string DosPath(const std::string& host_path) {
  std::string dos = "C:" + host_path;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// The time limit is tested before the signal, because a run killed for hanging normally carries
// SIGKILL as its signal too.
std::string RunResult::Describe() const {
  std::ostringstream text;
  if (!started) {
    text << "not started";
  } else if (timed_out) {
    text << "hung, killed after " << elapsed.count() << " ms";
  } else if (signal != 0) {
    text << "ended by signal " << signal;
  } else {
    text << "exit code " << exit_code;
  }
  text << " after " << elapsed.count() << " ms; stdout \"" << Printable(out)
       << "\"";
  if (!err.empty()) text << "; stderr \"" << Printable(err) << "\"";
  return text.str();
}

TrovaneProcess::TrovaneProcess(const RunOptions& options,
                               const std::string& output_dir,
                               const std::string& name)
    : options_(options) {
  const std::string stem =
      output_dir + "/" + name + "-" + std::to_string(++g_runs);
  out_path_ = stem + ".out";
  err_path_ = stem + ".err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so a relative output directory is still
  // resolved against the test's own directory, before this change.
  if (!options_.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options_.cwd.c_str());
  }
  // A session of its own has no controlling terminal: the program finds no
  // /dev/tty, as under cron, and neither draws nor waits for a key. The
  // signal mask and dispositions are the defaults, whatever the test
  // runner set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID |
                                            POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF);

  std::string program = TROVANE_BINARY;
  // The pointers refer to the strings' own storage, so none of those strings may change before the
  // spawn.
  std::vector<char*> argv;
  for (std::string& word : options_.wrapper) argv.push_back(word.data());
  argv.push_back(program.data());
  for (std::string& arg : options_.args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env =
      EnvironmentUnder(options_.wrapper, options_.env);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  start_ = std::chrono::steady_clock::now();
  pid_t pid = -1;
  // No PATH search is made, hence the full path in the first word. On failure pid_ stays -1, which
  // the other methods take as not started.
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(),
                  envp.data()) == 0) {
    pid_ = pid;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

TrovaneProcess::~TrovaneProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void TrovaneProcess::Kill(int signal_number) {
  // Once reaped, the pid may belong to another process, so nothing is sent.
  if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

RunResult TrovaneProcess::Wait() {
  RunResult result;
  result.started = pid_ > 0;
  if (!result.started || reaped_) return result;
  // Counted from the start, not from this call: time spent waiting for earlier runs of a batch
  // uses up the limit as well.
  const auto deadline = start_ + options_.timeout;
  int status = 0;
  while (true) {
    // Polled before the deadline is checked, so a run that has already ended is collected normally
    // even when Wait comes late.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  reaped_ = true;
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadFile(out_path_);
  result.err = ReadFile(err_path_);
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
  return result;
}

RunResult RunTrovane(const RunOptions& options) {
  ScratchDir output;
  TrovaneProcess process(options, output.path());
  return process.Wait();
}

std::vector<RunResult> RunTrovaneEach(const std::vector<RunOptions>& runs,
                                      size_t at_once) {
  ScratchDir output;
  std::vector<RunResult> results;
  // With 20 runs and at_once 8 the batches are 8, 8 and 4; each is collected completely before the
  // next starts. at_once must be above zero, being the loop's step.
  for (size_t first = 0; first < runs.size(); first += at_once) {
    std::vector<std::unique_ptr<TrovaneProcess>> batch;
    for (size_t i = first; i < runs.size() && i < first + at_once; ++i) {
      batch.push_back(std::make_unique<TrovaneProcess>(runs[i], output.path()));
    }
    for (auto& process : batch) results.push_back(process->Wait());
  }
  return results;
}

}  // namespace trovane::e2e
