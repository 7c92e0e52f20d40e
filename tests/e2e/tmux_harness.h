// Runs the real program in a real terminal: a private tmux server (its own
// socket, no configuration file) with one 80x25 pane, keys typed with
// send-keys, and the screen read back cell by cell (glyph as its code page
// 437 byte, colours, blink), with the cursor's place and visibility.
//
// Typical use:
//
//   TROVANE_SKIP_WITHOUT_TMUX();
//   ScratchDir dir;
//   TmuxSession tmux;
//   tmux.Start(Trovane({}), {"BGFAX=" + dir.path()}, dir.path());
//   ASSERT_TRUE(tmux.WaitForText(16, 7, "[ Press ENTER"));
//   tmux.SendKeys({"Enter"});
//   ASSERT_TRUE(tmux.WaitForExit());
//   PaneScreen screen = tmux.Capture();
//
// The command runs under /bin/sh with a clean environment (PATH, HOME,
// LANG=C.UTF-8, TERM=screen and what the test adds). After it ends the pane
// is kept alive by a shell that writes nothing, so the picture and the
// cursor stay exactly as the program left them; the exit status is read
// from a file.
#ifndef TROVANE_TESTS_E2E_TMUX_HARNESS_H_
#define TROVANE_TESTS_E2E_TMUX_HARNESS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trovane::e2e {

// Skips the test when tmux cannot be run here.
#define TROVANE_SKIP_WITHOUT_TMUX()                                     \
  do {                                                                  \
    if (!::trovane::e2e::TmuxAvailable()) {                             \
      GTEST_SKIP() << "tmux is not installed; end-to-end test skipped"; \
    }                                                                   \
  } while (0)

bool TmuxAvailable();

// Quotes a string for /bin/sh.
std::string ShellQuote(const std::string& text);

// The shell words that run build/trovane with these arguments.
std::string Trovane(const std::vector<std::string>& args);

// The bytes of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A fresh directory, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A cell as the terminal shows it. Colours are ANSI numbers: fg 0-7
// normal, 8-15 bright (SGR 90-97), -1 the terminal's default; bg 0-7 or -1.
struct PaneCell {
  uint8_t ch = ' ';   // the glyph as a code page 437 byte (0 if none)
  std::string glyph;  // the glyph as the terminal holds it, UTF-8
  int fg = -1;
  int bg = -1;
  bool blink = false;
  // The PC attribute byte these colours stand for; -1 when a colour is the
  // terminal's default (a cell the program never drew).
  int PcAttribute() const;
};

struct PaneScreen {
  int width = 0;
  int height = 0;
  std::vector<PaneCell> cells;  // row by row
  int cursor_row = 0;           // from 1
  int cursor_col = 0;           // from 1
  bool cursor_visible = false;

  const PaneCell& At(int row, int col) const {
    return cells[(row - 1) * width + (col - 1)];
  }
  // The code page 437 bytes of a row, columns from..to.
  std::string RowBytes(int row, int from = 1, int to = 0) const;
};

class TmuxSession {
 public:
  explicit TmuxSession(int width = 80, int height = 25);
  // Kills the private server and everything in it.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs a shell script in the pane, with extra NAME=value environment
  // entries and a working directory. Once per session.
  bool Start(const std::string& script,
             const std::vector<std::string>& env = {},
             const std::string& cwd = "/");

  // Keys by tmux name ("Enter", "F1", "Up", "a", "C-c").
  void SendKeys(const std::vector<std::string>& keys);
  // Raw bytes, as a terminal would send them for a key.
  void SendBytes(const std::string& bytes);

  PaneScreen Capture();
  // Polls the screen until the condition holds; false after the timeout.
  bool WaitFor(const std::function<bool(const PaneScreen&)>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until row `row` shows `text` (code page 437 bytes) from `col`.
  bool WaitForText(int row, int col, const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until the script has ended.
  bool WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The script's exit status once it has ended.
  std::optional<int> ExitStatus() const;
  // Whether the pane's process has died (it should not: the harness keeps
  // a shell in it) and its status.
  std::string PaneDeadStatus();

  // A dump of the pane for failure messages.
  std::string Dump();

 private:
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);

  std::string socket_;
  std::string target_;
  int width_;
  int height_;
  ScratchDir control_;
  bool started_ = false;
};

}  // namespace trovane::e2e

#endif  // TROVANE_TESTS_E2E_TMUX_HARNESS_H_
