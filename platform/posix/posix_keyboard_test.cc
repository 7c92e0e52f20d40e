/*
 * Drives the keyboard through a pseudo-terminal: bytes typed at one end are read at the other
 * through PosixTerminal, and PosixKeyboard turns them into keys compared as character and scan
 * code. The fixture holds that chain ready for the tests that start on an open terminal. The last
 * three tests build their own, as they need a hang-up, typing before the terminal object exists,
 * or no terminal at all.
 */
#include "platform/posix/posix_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/posix/test_pty.h"

namespace trovane::posix {
namespace {

using Clock = std::chrono::steady_clock;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()); }

  // Polls as the console does until a key comes or the time is up.
  bool PollFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      // An empty poll may itself wait up to kIdleWaitMs, which paces this loop and can carry it
      // slightly past the deadline.
      if (keyboard_.KeyWaiting()) return true;
    }
    return false;
  }

  // Declaration order matters: each member is built from the one above and destroyed before it, so
  // the terminal outlives the keyboard.
  testing::TestPty pty_;
  PosixTerminal terminal_{pty_.near_fd()};
  PosixKeyboard keyboard_{terminal_};
};

TEST_F(KeyboardTest, NothingWaitingAnswersAtOnce) {
  const auto start = Clock::now();
  EXPECT_FALSE(keyboard_.KeyWaiting());
  const auto took = Clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(200));
}

TEST_F(KeyboardTest, EnterArrivesAsCarriageReturn) {
  pty_.Type("\r");
  ASSERT_TRUE(PollFor(1000));
  EXPECT_EQ(keyboard_.TakeKey(), (BiosKey{0x0D, 0x1C}));
  EXPECT_FALSE(keyboard_.KeyWaiting());
}

TEST_F(KeyboardTest, SignalKeysAndFlowControlArriveAsBytes) {
  pty_.Type("\x03\x1c\x13\x11\x1a");  // Ctrl+C, Ctrl+\, Ctrl+S, Ctrl+Q, Ctrl+Z
  const uint8_t expected[] = {0x03, 0x1C, 0x13, 0x11, 0x1A};
  for (uint8_t ch : expected) {
    ASSERT_TRUE(PollFor(1000)) << int(ch);
    EXPECT_EQ(keyboard_.TakeKey().ch, ch);
  }
}

TEST_F(KeyboardTest, SequencesDecodeAcrossSeparateReads) {
  pty_.Type("\x1b[1");
  // These 20 ms must stay below the escape timeout, or the half sequence would be settled before
  // its rest is typed.
  EXPECT_FALSE(PollFor(20)) << "half a sequence is no key yet";
  pty_.Type(";5C");
  ASSERT_TRUE(PollFor(1000));
  EXPECT_EQ(keyboard_.TakeKey(), (BiosKey{0x00, 0x74}));  // Ctrl+Right
}

TEST_F(KeyboardTest, LoneEscapeAfterTheTimeout) {
  pty_.Type("\x1b");
  ASSERT_TRUE(PollFor(1000));
  EXPECT_EQ(keyboard_.TakeKey(), (BiosKey{0x1B, 0x01}));
}

TEST_F(KeyboardTest, UnknownSequenceIsNoKey) {
  pty_.Type("\x1b[99~");
  EXPECT_FALSE(PollFor(150));
  // F1 coming out first shows that nothing of the unknown sequence was left in front of it.
  pty_.Type("\x1bOP");
  ASSERT_TRUE(PollFor(1000));
  EXPECT_EQ(keyboard_.TakeKey(), (BiosKey{0x00, 0x3B}));
}

TEST_F(KeyboardTest, DiscardDropsEverythingWaiting) {
  pty_.Type("abc\x1b[A");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // This poll reads the bytes in but takes no key, so the discard has decoded keys to drop.
  ASSERT_TRUE(keyboard_.KeyWaiting());
  keyboard_.DiscardTypeAhead();
  EXPECT_FALSE(PollFor(100));
  pty_.Type("z");
  EXPECT_EQ(keyboard_.WaitKey(), (BiosKey{'z', 0x2C}));
}

TEST_F(KeyboardTest, WaitKeyWaitsForTheNextKey) {
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.Type("\x1b[15~");
  });
  const auto start = Clock::now();
  const BiosKey key = keyboard_.WaitKey();
  // Joined before the fixture can go away, since the thread types through pty_.
  typist.join();
  EXPECT_EQ(key, (BiosKey{0x00, 0x3F}));  // F5
  // 90 rather than 100, because the typist's sleep may begin before start is taken.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
}

// Once the terminal has hung up no key can come: every poll reports a key
// (Enter), so that a wait for one ends instead of idling for ever.
TEST(KeyboardHangUpTest, AHangUpEndsEveryWait) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.near_fd());
  PosixKeyboard keyboard(terminal);
  EXPECT_FALSE(keyboard.KeyWaiting()) << "no key before the hang-up";
  pty.HangUp();
  // Repeated because taking the Enter must not use it up.
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    ASSERT_TRUE(keyboard.KeyWaiting()) << i;
    EXPECT_EQ(keyboard.TakeKey(), (BiosKey{0x0D, 0x1C}));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  }
  EXPECT_EQ(keyboard.WaitKey(), (BiosKey{0x0D, 0x1C}));
}

TEST(KeyboardTypeAheadTest, KeysTypedBeforeTheStartAreKept) {
  testing::TestPty pty;
  ASSERT_TRUE(pty.ok());
  pty.Type("q");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  PosixTerminal terminal(pty.near_fd());
  PosixKeyboard keyboard(terminal);
  bool waiting = false;
  // At up to 10 ms an empty poll, 50 polls give the key about half a second.
  for (int i = 0; i < 50 && !waiting; ++i) waiting = keyboard.KeyWaiting();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(keyboard.TakeKey(), (BiosKey{'q', 0x10}));
}

TEST(KeyboardNoTerminalTest, NoKeyEverAndWaitDoesNotHang) {
  PosixTerminal none(-1);
  PosixKeyboard keyboard(none);
  EXPECT_FALSE(keyboard.KeyWaiting());
  keyboard.DiscardTypeAhead();
  EXPECT_EQ(keyboard.WaitKey(), (BiosKey{0x0D, 0x1C}));
}

}  // namespace
}  // namespace trovane::posix
