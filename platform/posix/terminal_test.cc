/*
 * Runs PosixTerminal on a pseudo-terminal and checks that settings, cursor and signal dispositions
 * come back on each way out: Restore, the destructor, a fatal signal and exit(). Settings are read
 * at the program's side, and the bytes sent are drained from the far side. Cases that end the
 * process or change its dispositions run in a forked child, while the parent keeps the pty open
 * and looks at it afterwards. A process holds one terminal at a time, so each test must let go of
 * its own before the next takes one.
 */
#include "platform/posix/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/posix_screen.h"
#include "platform/posix/test_pty.h"

namespace trovane::posix {
namespace {

// Compares field by field, since a termios may hold padding or further members that a memcmp of
// the whole would include. The c_cc array counts because raw mode sets VMIN and VTIME in it.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalTest, RawModeForTheRunAndBackAfterwards) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.Settings();
  // The pty has to start in line mode, or finding ICANON cleared later would prove nothing.
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    PosixTerminal terminal(pty.near_fd());
    ASSERT_TRUE(terminal.present());
    const termios raw = pty.Settings();
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ISIG);
    EXPECT_FALSE(raw.c_lflag & IEXTEN);
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_FALSE(raw.c_iflag & IXON);
    EXPECT_EQ(raw.c_oflag, before.c_oflag) << "output left as it was";
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    terminal.Restore();
    EXPECT_TRUE(SameSettings(pty.Settings(), before));
    terminal.Restore();  // safe to repeat
    EXPECT_TRUE(SameSettings(pty.Settings(), before));
  }
  // The destructor has called Restore a third time; with the raw flag already cleared, it changes
  // nothing.
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

TEST(TerminalTest, DestructorRestoresAndShowsAHiddenCursor) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.Settings();
  {
    PosixTerminal terminal(pty.near_fd());
    PosixScreen screen(terminal);
    screen.HideCursor();
    screen.Present();
    // Draining here leaves only what is sent on leaving the block for the next check.
    EXPECT_EQ(pty.Drain(), "\x1b[?25l");
  }
  EXPECT_EQ(pty.Drain(), "\x1b[?25h");
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

TEST(TerminalTest, VisibleCursorIsNotShownAgain) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  {
    PosixTerminal terminal(pty.near_fd());
    PosixScreen screen(terminal);
    screen.HideCursor();
    screen.Present();
    screen.ShowCursor();
    screen.Present();
    EXPECT_EQ(pty.Drain(), "\x1b[?25l\x1b[1;1H\x1b[?25h");
  }
  // Silence is expected, so this waits out its whole timeout; 50 ms keeps that shorter than the
  // default 200.
  EXPECT_EQ(pty.Drain(50), "");
}

TEST(TerminalTest, NoDescriptorMeansNoTerminal) {
  // tcgetattr fails on -1, so Take returns before it stores a descriptor or a size, and the
  // defaults of 80 by 25 remain.
  PosixTerminal none(-1);
  EXPECT_FALSE(none.present());
  EXPECT_EQ(none.width(), 80);
  EXPECT_EQ(none.height(), 25);
  EXPECT_FALSE(none.Write("x"));
  none.Restore();
}

// SIGTERM and SIGHUP: the terminal is put back, then the process dies by
// the same signal. Run in a child, which owns the pty's program side.
void DieBySignal(int signal_number) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.Settings();
  // The pty is opened before the fork so that both processes hold it: the parent can still read
  // its output and settings once the child is dead.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixTerminal terminal(pty.near_fd());
    PosixScreen screen(terminal);
    screen.HideCursor();
    screen.Present();
    raise(signal_number);
    // If the signal did not kill, this ends the child normally, and the WIFSIGNALED check below
    // fails and prints 99.
    _exit(99);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signal_number);
  // The cursor must be shown exactly once, by the signal handling, as no destructor runs in a
  // killed child.
  EXPECT_EQ(pty.Drain(), "\x1b[?25l\x1b[?25h");
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

TEST(TerminalTest, SigtermRestoresThenKills) {
  DieBySignal(SIGTERM);
}
TEST(TerminalTest, SighupRestoresThenKills) {
  DieBySignal(SIGHUP);
}

TEST(TerminalTest, SignalDispositionsPutBack) {
  struct sigaction before_term {};
  struct sigaction before_hup {};
  // With a null new action, sigaction only reports the current one.
  sigaction(SIGTERM, nullptr, &before_term);
  sigaction(SIGHUP, nullptr, &before_hup);
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  {
    PosixTerminal terminal(pty.near_fd());
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before_term.sa_handler);
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before_term.sa_handler);
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before_hup.sa_handler);
}

TEST(TerminalTest, IgnoredSighupStaysIgnored) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set in the child, so the test process keeps its own SIGHUP disposition.
    signal(SIGHUP, SIG_IGN);  // as under nohup
    PosixTerminal terminal(pty.near_fd());
    raise(SIGHUP);
    struct sigaction during {};
    sigaction(SIGHUP, nullptr, &during);
    // The exit status carries the verdict to the parent: 0 when SIGHUP is still ignored. Had the
    // raise killed the child, WIFEXITED would fail instead.
    _exit(during.sa_handler == SIG_IGN ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminalTest, ExitRestoresTheTerminal) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.Settings();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Leaked on purpose: exit() runs no destructor of it.
    auto* terminal = new PosixTerminal(pty.near_fd());
    auto* screen = new PosixScreen(*terminal);
    screen->HideCursor();
    screen->Present();
    // Must be exit, not _exit, which would skip the atexit hook under test. An earlier test may
    // have registered that hook already; fork copies the registration along with the flag that
    // records it.
    exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(pty.Drain(), "\x1b[?25l\x1b[?25h");
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

}  // namespace
}  // namespace trovane::posix
