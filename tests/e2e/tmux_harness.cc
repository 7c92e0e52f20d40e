/*
 * Drives tmux by running one short client process per command and turns what it prints into cells
 * and numbers. TmuxSession methods that talk to tmux go through Tmux, which adds the private
 * socket and hands the words to RunAndRead. Start has to succeed before keys are sent or the
 * screen is read, as it creates the session that target_ names. Capture parses the coloured text
 * with ApplySgr, and WaitFor and WaitForText poll through it. The script's exit status takes
 * another path, a file in control_, so ExitStatus and WaitForExit never ask tmux.
 */
#include "tmux_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The harness is built apart from the program; the glyph table is shared
// as a header so that the screen is read back with the program's own
// mapping.
#include "../../platform/pc/cp437.h"
#include "../../platform/pc/utf8.h"

extern char** environ;

namespace trovane::e2e {

namespace {

// Runs a program with arguments, without a shell; returns its output.
std::string RunAndRead(const std::vector<std::string>& argv, int* status) {
  int pipe_fds[2];
  // Close-on-exec keeps the original pipe ends out of the new program; the copy that dup2 puts on
  // descriptor 1 does not carry the flag and survives.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    if (status) *status = -1;
    return "";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // With an empty standard input the child cannot take input meant for the test runner. Standard
  // error is left as it is and is not part of the returned output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  // These pointers borrow the strings in argv, which outlive the spawn call. argv must hold at
  // least the program name, since args[0] is looked up in PATH.
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its own write end before reading, or read would never report the end of
  // the output.
  close(pipe_fds[1]);
  std::string out;
  if (rc == 0) {
    char buffer[4096];
    ssize_t n;
    // The output is drained before waitpid: a child that fills the pipe would block on writing and
    // never exit.
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  close(pipe_fds[0]);
  // A failed spawn and a death by signal both end as -1, which no normal exit status (0 to 255)
  // can equal.
  int wait_status = -1;
  if (rc == 0) waitpid(pid, &wait_status, 0);
  if (status) {
    *status = rc == 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  }
  return out;
}

// ANSI colour numbers run red 1, green 2, blue 4; PC ones blue 1, green 2,
// red 4: swapping bits 0 and 2 converts either way.
int SwapRedBlue(int c) {
  // Yellow, ANSI 3 (red and green), gives 4 | 2 | 0 = 6. Bits above the low three are lost, so the
  // bright bit must be carried over separately.
  return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

// The colours and blink in force while captured text is parsed, in ANSI numbers with -1 for the
// terminal's default. Capture copies them into each cell it fills.
struct Pen {
  int fg = -1;
  int bg = -1;
  bool blink = false;
};

// Applies the parameters of one SGR sequence as tmux writes them in
// capture-pane -e output.
void ApplySgr(const std::string& params, Pen& pen) {
  std::vector<int> values;
  std::stringstream in(params);
  std::string item;
  while (std::getline(in, item, ';')) {
    // An empty parameter counts as 0, and so does an empty list below: a bare "ESC[m" is a full
    // reset.
    values.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  }
  if (values.empty()) values.push_back(0);
  // Parameters take effect from left to right: "0;97;41;5" first resets the pen, then sets fg 15,
  // bg 1 and blink. Values without a branch change nothing.
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      pen = Pen{};
    } else if (v == 5 || v == 6) {
      pen.blink = true;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      pen.fg = v - 90 + 8;
    } else if (v == 39) {
      pen.fg = -1;
    } else if (v >= 40 && v <= 47) {
      pen.bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      pen.bg = v - 100 + 8;
    } else if (v == 49) {
      pen.bg = -1;
    } else if (v == 38 || v == 48) {
      // 256-colour or direct colour: not from this program; mark it.
      int& target = v == 38 ? pen.fg : pen.bg;
      // 100 lies outside the ranges that PcAttribute accepts, so such a cell yields -1 and cannot
      // pass for a PC colour.
      target = 100;
      // The operands must be skipped with their introducer: in "38;5;3" the 5 would otherwise be
      // taken for blink. With the loop's own step, i moves past 5;n here and past 2;r;g;b below.
      if (i + 1 < values.size() && values[i + 1] == 5) {
        i += 2;
      } else if (i + 1 < values.size() && values[i + 1] == 2) {
        i += 4;
      }
    }
  }
}

// Numbers the sessions of this process. Together with the process id it keeps the socket names of
// tests running at the same time apart.
std::atomic<int> g_sessions{0};

}  // namespace

bool TmuxAvailable() {
  // A static local, so tmux is tried once per process and later calls reuse the answer.
  static const bool available = [] {
    int status = -1;
    RunAndRead({"tmux", "-V"}, &status);
    return status == 0;
  }();
  return available;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Trovane(const std::vector<std::string>& args) {
  // Each word is quoted on its own, so an argument with spaces, or an empty one, still reaches the
  // program as one argument.
  std::string words = ShellQuote(TROVANE_BINARY);
  for (const std::string& a : args) words += " " + ShellQuote(a);
  return words;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "trovane-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place. On failure path_ stays empty, which the destructor and
  // TmuxSession::Start both test for.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  // The overload with an error code is used so that a failed removal does not throw out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

int PaneCell::PcAttribute() const {
  // A background above 7 has no PC form here, because bit 7 of the attribute holds blink.
  if (fg < 0 || bg < 0 || fg > 15 || bg > 7) return -1;
  // Bright yellow on blue, fg 11 and bg 4: 3 swaps to 6 and gains the bright bit for 0Eh, 4 swaps
  // to 1 in the high nibble, giving 1Eh.
  const int pc_fg = SwapRedBlue(fg & 7) | (fg & 8);
  return (blink ? 0x80 : 0) | (SwapRedBlue(bg) << 4) | pc_fg;
}

std::string PaneScreen::RowBytes(int row, int from, int to) const {
  // 0 stands for the last column. Row and columns count from 1 and must lie on the screen, as At
  // does not check them.
  if (to == 0) to = width;
  std::string out;
  for (int col = from; col <= to; ++col) {
    out += static_cast<char>(At(row, col).ch);
  }
  return out;
}

TmuxSession::TmuxSession(int width, int height)
    : width_(width), height_(height) {
  socket_ = "trovane-e2e-" + std::to_string(getpid()) + "-" +
            std::to_string(g_sessions++);
  // Session, window and pane; the name must match the one Start passes with -s.
  target_ = "e2e:0.0";
}

TmuxSession::~TmuxSession() {
  // The body runs before control_ is destroyed, so the server is told to stop before its HOME
  // directory is removed.
  if (started_) Tmux({"kill-server"});
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args,
                              int* status) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunAndRead(argv, status);
}

bool TmuxSession::Start(const std::string& script,
                        const std::vector<std::string>& env,
                        const std::string& cwd) {
  if (started_ || control_.path().empty()) return false;
  // The script's status goes to a file; then a silent shell keeps the pane
  // (and the program's last picture) alive until the server is killed.
  // The script runs in a subshell of its own, so that an "exit" in it
  // still leaves its status to be written.
  const std::string wrapped = "cd " + ShellQuote(cwd) + " || exit 99\n(\n" +
                              script + "\n)\necho $? > " +
                              ShellQuote(control_.File("status")) +
                              "\nexec sleep 600\n";
  std::vector<std::string> args = {"new-session",
                                   "-d",
                                   "-s",
                                   "e2e",
                                   "-x",
                                   std::to_string(width_),
                                   "-y",
                                   std::to_string(height_),
                                   "/usr/bin/env",
                                   "-i",
                                   "PATH=/usr/local/bin:/usr/bin:/bin",
                                   "HOME=" + control_.path(),
                                   "LANG=C.UTF-8",
                                   "LC_ALL=C.UTF-8",
                                   "TERM=screen"};
  // The test's entries follow the defaults, so env lets them override a name such as TERM.
  args.insert(args.end(), env.begin(), env.end());
  args.insert(args.end(), {"/bin/sh", "-c", wrapped});
  int status = -1;
  Tmux(args, &status);
  // Success means only that the session exists; the script may still be starting, so callers wait
  // for its text or its exit.
  started_ = status == 0;
  // From here on, a pane whose shell ends stays in place, and PaneDeadStatus can report it.
  if (started_) Tmux({"set-option", "-g", "remain-on-exit", "on"});
  return started_;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendBytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
  static constexpr char kDigits[] = "0123456789abcdef";
  for (char c : bytes) {
    // The cast keeps bytes from 80h up from becoming negative indexes: E2h gives the digits e and
    // 2.
    const auto b = static_cast<uint8_t>(c);
    args.push_back(std::string{kDigits[b >> 4], kDigits[b & 15]});
  }
  Tmux(args);
}

PaneScreen TmuxSession::Capture() {
  PaneScreen screen;
  screen.width = width_;
  screen.height = height_;
  screen.cells.assign(static_cast<size_t>(width_) * height_, PaneCell{});
  for (PaneCell& cell : screen.cells) cell.glyph = " ";
  // -e keeps the colours as SGR sequences (their state runs on from line
  // to line), -N keeps the trailing spaces that were written; cells never
  // written are missing from the line and stay default blanks here.
  const std::string text =
      Tmux({"capture-pane", "-p", "-e", "-N", "-t", target_});
  Pen pen;
  int row = 1;
  int col = 1;
  size_t i = 0;
  while (i < text.size() && row <= height_) {
    const char c = text[i];
    if (c == '\n') {
      ++row;
      col = 1;
      ++i;
      continue;
    }
    if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      // The sequence runs to its final byte, 40h to 7Eh. Only those ending in m change the pen;
      // others are skipped, and an unfinished one ends the parse.
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) {
        ++end;
      }
      if (end < text.size() && text[end] == 'm') {
        ApplySgr(text.substr(i + 2, end - i - 2), pen);
      }
      i = end + 1;
      continue;
    }
    const Utf8Char u = DecodeUtf8(std::string_view(text).substr(i));
    // A byte that does not decode is taken alone as one column, so the loop always moves on.
    const size_t length = u.status == Utf8Char::kOk ? u.length : 1;
    if (col <= width_) {
      PaneCell& cell = screen.cells[(row - 1) * width_ + (col - 1)];
      cell.glyph = text.substr(i, length);
      const auto byte =
          u.status == Utf8Char::kOk ? UnicodeToCp437(u.code) : std::nullopt;
      // A character without a code page 437 byte becomes 0, while glyph still holds its text.
      cell.ch = byte.value_or(0);
      cell.fg = pen.fg;
      cell.bg = pen.bg;
      cell.blink = pen.blink;
    }
    ++col;
    i += length;
  }
  const std::string cursor = Tmux({"display-message", "-p", "-t", target_,
                                   "#{cursor_x} #{cursor_y} #{cursor_flag}"});
  std::istringstream in(cursor);
  int x = -1, y = -1, flag = 0;
  in >> x >> y >> flag;
  // tmux counts from 0. An empty reply leaves x and y at -1, giving position 0, which is no real
  // cell.
  screen.cursor_col = x + 1;
  screen.cursor_row = y + 1;
  screen.cursor_visible = flag != 0;
  return screen;
}

bool TmuxSession::WaitFor(
    const std::function<bool(const PaneScreen&)>& condition,
    std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the clock, so even a zero timeout gets one look at the
    // screen.
    if (condition(Capture())) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

bool TmuxSession::WaitForText(int row, int col, const std::string& text,
                              std::chrono::milliseconds timeout) {
  return WaitFor(
      [&](const PaneScreen& s) {
        // Thirteen bytes from column 7 end at column 19. Text that would run past the right edge
        // never matches, and the row is then not read.
        const int to = col + static_cast<int>(text.size()) - 1;
        return to <= s.width && s.RowBytes(row, col, to) == text;
      },
      timeout);
}

std::optional<int> TmuxSession::ExitStatus() const {
  const std::string text = ReadFile(control_.File("status"));
  // The shell creates the file before echo fills it, so only the final newline proves that the
  // status is complete.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  return std::atoi(text.c_str());
}

bool TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ExitStatus()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string TmuxSession::PaneDeadStatus() {
  // A living pane has no dead status, so the reply is "0 " and a newline.
  return Tmux({"display-message", "-p", "-t", target_,
               "#{pane_dead} #{pane_dead_status}"});
}

std::string TmuxSession::Dump() {
  return Tmux({"capture-pane", "-p", "-t", target_});
}

}  // namespace trovane::e2e
