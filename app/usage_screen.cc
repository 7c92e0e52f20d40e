#include "app/usage_screen.h"

#include <vector>

namespace trovane {

namespace {

// Frame characters of code page 437.
constexpr char kSingleLine = '\xC4';  // ─
constexpr char kDoubleLine = '\xCD';  // ═
constexpr char kOpenQuote = '\xAE';   // «
constexpr char kCloseQuote = '\xAF';  // »

// A line of the frame: `text` padded with spaces to 79 bytes, then "]".
Text Framed(const Text& text) {
  Text line = text;
  line.resize(79, ' ');
  return line + "]";
}

Text TitleRule() {
  return "[ Trovane " + Text(69, kSingleLine) + "]";
}

Text UsageRule() {
  return "[ Usage " + Text(2, kDoubleLine) + Text(69, kSingleLine) + "]";
}

Text Prompt() {
  const Text edge_left =
      Text("--") + kSingleLine + kSingleLine + kDoubleLine + kDoubleLine;
  const Text edge_right =
      Text() + kDoubleLine + kDoubleLine + kSingleLine + kSingleLine + "--";
  return edge_left + "[ Press ENTER to continue ]" + edge_right;
}

// The 16 lines, each with the colours it is written in (foreground,
// background), in order from row 1.
struct UsageLine {
  int foreground;
  int background;
  Text text;
};

std::vector<UsageLine> UsageLines(UsageScreen screen) {
  const Text empty = Framed("[");
  // Yellow on blue: the title block; bright white on blue: how to call the
  // program; bright white on black: the prompt.
  return {
      {14, 1, TitleRule()},
      {14, 1, Framed("[ A BGFAX   To Mcmail Lastuser Utility !")},
      {14, 1, TitleRule()},
      {14, 1, ""},
      {15, 1, UsageRule()},
      {15, 1, Framed("[ Using Trovane is pretty simple, run it like this:")},
      {15, 1, empty},
      {15, 1, Framed("[ TROVANE tt")},
      {15, 1, empty},
      {15, 1,
       Framed(Text("[ where ") + kOpenQuote + "tt" + kCloseQuote +
              " is a *TWO* digit task number... for example.. for task one:")},
      {15, 1, empty},
      {15, 1, Framed("[ C:\\Bgfax\\Trovane 01")},
      // A request for help also names the sysop's own checks (what a run
      // would append, without appending it, and what the file holds) in
      // the frame's last empty row; a run without a task keeps that row
      // empty, as the screen has always been.
      {15, 1,
       screen == UsageScreen::kHelp
           ? Framed("[ TROVANE --dry-run 01: what a run would do.  TROVANE "
                    "--list 01: its records.")
           : empty},
      {15, 1, UsageRule()},
      {15, 0, ""},
      {15, 0, Prompt()},
  };
}

}  // namespace

void ShowUsageScreen(Console& console, UsageScreen screen) {
  int foreground = -1;
  int background = -1;
  for (const UsageLine& line : UsageLines(screen)) {
    if (line.foreground != foreground || line.background != background) {
      foreground = line.foreground;
      background = line.background;
      console.SetColours(foreground, background);
    }
    console.WriteItemLine(line.text);
  }
  console.SetColours(7, 0);
}

Text UsageText(const char* line_end) {
  Text text;
  for (const UsageLine& line : UsageLines(UsageScreen::kHelp)) {
    text += line.text;
    text += line_end;
  }
  return text;
}

Text HelpText(const char* line_end) {
  // Plain ASCII, at most 79 columns: it reads alike in any encoding.
  static constexpr const char* kAfterUsage[] = {
      "",
      "Options stand before the task, in any order; --list takes no other "
      "option.",
      "BGFAX names the directory of FAXIN.LOG, BGFAX's reception log; MCMAIL",
      "that of McMail's Lastuser files, MCMAILt.INH for the task's last "
      "character t.",
      "For example, with BGFAX=C:\\BGFAX and MCMAIL=C:\\MCMAIL, TROVANE 01 "
      "reads",
      "C:\\BGFAX\\FAXIN.LOG and appends one record to C:\\MCMAIL\\MCMAIL1.INH.",
  };
  Text text = UsageText(line_end);
  for (const char* line : kAfterUsage) {
    text += line;
    text += line_end;
  }
  return text;
}

void WaitForKey(Console& console) {
  while (console.PollKey().empty()) {
  }
}

}  // namespace trovane
