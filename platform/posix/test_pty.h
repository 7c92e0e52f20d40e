// A pseudo-terminal for the backend's tests: the program's side (the
// terminal it draws on and reads keys from) and the far side (what a
// terminal emulator would see and type).
#ifndef TROVANE_PLATFORM_POSIX_TEST_PTY_H_
#define TROVANE_PLATFORM_POSIX_TEST_PTY_H_

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace trovane::testing {

class TestPty {
 public:
  TestPty(int width = 80, int height = 25) {
    far_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (far_ < 0 || grantpt(far_) != 0 || unlockpt(far_) != 0) return;
    const char* name = ptsname(far_);
    if (name == nullptr) return;
    near_ = open(name, O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    ioctl(near_, TIOCSWINSZ, &size);
  }
  ~TestPty() {
    if (near_ >= 0) close(near_);
    if (far_ >= 0) close(far_);
  }
  TestPty(const TestPty&) = delete;
  TestPty& operator=(const TestPty&) = delete;

  bool ok() const { return near_ >= 0 && far_ >= 0; }
  // The program's side.
  int near_fd() const { return near_; }
  // Types bytes at the keyboard.
  void Type(const std::string& bytes) {
    ssize_t n = write(far_, bytes.data(), bytes.size());
    (void)n;
  }
  // Closes the far side, as a terminal emulator that goes away does: the
  // program's side then reports a hang-up.
  void HangUp() {
    if (far_ >= 0) close(far_);
    far_ = -1;
  }
  // Everything the program has sent, waiting up to timeout_ms for the
  // first byte.
  std::string Drain(int timeout_ms = 200) {
    std::string out;
    pollfd p{far_, POLLIN, 0};
    int wait = timeout_ms;
    while (poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      ssize_t n = read(far_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
      wait = 20;
    }
    return out;
  }
  termios Settings() const {
    termios t{};
    tcgetattr(near_, &t);
    return t;
  }

 private:
  int far_ = -1;
  int near_ = -1;
};

}  // namespace trovane::testing

#endif  // TROVANE_PLATFORM_POSIX_TEST_PTY_H_
