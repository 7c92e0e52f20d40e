/*
 * Runs the program on a pseudo-terminal: the parent keeps the far side, and the child gets the
 * near side as controlling terminal and standard handles. The constructor forks and executes;
 * after that WaitForOutput, HangUp and Wait read through Drain, which only appends to output_, so
 * a search also finds text that came earlier. Wait reaps the child and sets reaped_, after which
 * neither it nor the destructor uses the pid again.
 */
#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "host_tools.h"

namespace trovane::e2e {

PtyProcess::PtyProcess(const PtyOptions& options) {
  far_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (far_ < 0 || grantpt(far_) != 0 || unlockpt(far_) != 0) return;
  const char* name = ptsname(far_);
  if (name == nullptr) return;
  const std::string near_name = name;

  // Everything the child needs is made before the fork.
  std::vector<std::string> argv_text = options.wrapper;
  argv_text.push_back(TROVANE_BINARY);
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must not change before execve.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text =
      EnvironmentUnder(options.wrapper, options.env);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.width);
  size.ws_row = static_cast<unsigned short>(options.height);

  start_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    // A session of its own, whose controlling terminal is the pty.
    if (setsid() < 0) _exit(120);
    const int near = open(near_name.c_str(), O_RDWR);
    // The codes 120 to 122 and 127 tell which step failed before the program ran.
    if (near < 0) _exit(121);
    ioctl(near, TIOCSCTTY, 0);
    ioctl(near, TIOCSWINSZ, &size);
    if (options.output_unchanged) {
      termios settings{};
      tcgetattr(near, &settings);
      // Without OPOST the terminal no longer turns a newline into carriage return and newline.
      settings.c_oflag &= ~OPOST;
      tcsetattr(near, TCSANOW, &settings);
    }
    for (int fd = 0; fd <= 2; ++fd) dup2(near, fd);
    if (near > 2) close(near);
    close(far_);
    for (int fd = 0; fd <= 2; ++fd) {
      // Bit n closes descriptor n: 5 closes 0 and 2.
      if (options.closed_handles & (1 << fd)) close(fd);
    }
    // Nothing of the test runner's (ctest keeps pipes open) reaches the
    // program: its descriptors are its own, as under a login shell.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // An ignored signal stays ignored across execve.
    signal(SIGHUP, options.ignore_hangup ? SIG_IGN : SIG_DFL);
    if (chdir(options.cwd.c_str()) != 0) _exit(122);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (far_ >= 0) close(far_);
}

// Waits up to timeout_ms for the first bytes only, then takes what is already there without
// waiting.
void PtyProcess::Drain(int timeout_ms) {
  if (far_ < 0) {
    // After HangUp there is nothing to poll; the sleep keeps the loops of the callers from
    // spinning.
    if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
    return;
  }
  pollfd p{far_, POLLIN, 0};
  int wait = timeout_ms;
  while (poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
    char buffer[4096];
    const ssize_t n = read(far_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<size_t>(n));
    wait = 0;
  }
}

bool PtyProcess::WaitForOutput(const std::string& text,
                               std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Drain(10);
  }
  return true;
}

void PtyProcess::Type(const std::string& bytes) {
  if (far_ < 0) return;
  ssize_t n = write(far_, bytes.data(), bytes.size());
  (void)n;
}

void PtyProcess::HangUp() {
  // Output not yet read would be lost with the close.
  Drain(0);
  if (far_ >= 0) close(far_);
  far_ = -1;
}

RunResult PtyProcess::Wait(std::chrono::milliseconds timeout) {
  RunResult result;
  result.started = started();
  if (!started() || reaped_) return result;
  const auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    // Reading while waiting matters: a program that fills the terminal's buffer blocks in its
    // write and would not end.
    Drain(5);
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      result.timed_out = true;
      break;
    }
  }
  reaped_ = true;
  // What the program sent just before it ended.
  Drain(20);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  // After a timeout the status may only show the SIGKILL sent above, so it is not passed on as the
  // program's own end.
  if (!result.timed_out) {
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  result.out = output_;
  return result;
}

}  // namespace trovane::e2e
