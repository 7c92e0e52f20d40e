#include "app/usage_screen.h"

#include <cstdint>

namespace trovane {

namespace {

// Frame characters of code page 437.
constexpr char kSingleLine = '\xC4';  // ─
constexpr char kDoubleLine = '\xCD';  // ═

// How a row's text is made.
enum class RowForm : uint8_t {
  kAsIs,       // the text itself
  kFramed,     // the text padded with spaces to 79 bytes, then "]"
  kTitleRule,  // "[ Trovane ", single lines, "]"
  kUsageRule,  // "[ Usage ", two double lines, single lines, "]"
  kPrompt,     // the prompt between its edges
  kHelpOnly,   // framed in the help form, the frame's empty row otherwise
};

// The 16 rows, each with the colours it is written in (foreground,
// background) and the form of its text, in order from row 1: yellow on
// blue, the title block; bright white on blue, how to call the program;
// bright white on black, the prompt. Tables, not code, and two bytes a row
// beside the texts: the screen costs its bytes in the DOS program once.
struct UsageRow {
  uint8_t foreground;
  uint8_t background;
  RowForm form;
};

constexpr UsageRow kRows[] = {
    {14, 1, RowForm::kTitleRule}, {14, 1, RowForm::kFramed},
    {14, 1, RowForm::kTitleRule}, {14, 1, RowForm::kAsIs},
    {15, 1, RowForm::kUsageRule}, {15, 1, RowForm::kFramed},
    {15, 1, RowForm::kFramed},    {15, 1, RowForm::kFramed},
    {15, 1, RowForm::kFramed},    {15, 1, RowForm::kFramed},
    {15, 1, RowForm::kFramed},    {15, 1, RowForm::kFramed},
    {15, 1, RowForm::kHelpOnly},  {15, 1, RowForm::kUsageRule},
    {15, 0, RowForm::kAsIs},      {15, 0, RowForm::kPrompt},
};

// The texts of the rows that have one (kAsIs, kFramed, kHelpOnly), in
// their order, each ended by a NUL.
constexpr char kRowTexts[] =
    "[ A BGFAX   To Mcmail Lastuser Utility !\0"
    "\0"
    "[ Using Trovane is pretty simple, run it like this:\0"
    "[\0"
    "[ TROVANE tt\0"
    "[\0"
    // The task number between guillemets: AEh « and AFh ».
    "[ where \xAE"
    "tt\xAF is a *TWO* digit task number... for example.. for task one:\0"
    "[\0"
    "[ C:\\Bgfax\\Trovane 01\0"
    // A request for help also names the sysop's own checks (what a run
    // would append, without appending it, and what the file holds) in the
    // frame's last empty row; a run without a task keeps that row empty,
    // as the screen has always been.
    "[ TROVANE --dry-run 01: what a run would do.  TROVANE --list 01: its "
    "records.\0"
    // Row 15's empty text: the array's own closing NUL.
    "";

// The text of `row`; `texts` is where the next row's own text starts, and
// moves past the text the row takes.
Text RowText(const UsageRow& row, UsageScreen screen, const char*& texts) {
  Text line;
  switch (row.form) {
    case RowForm::kTitleRule:
      line = "[ Trovane ";
      line.append(69, kSingleLine);
      line += ']';
      return line;
    case RowForm::kUsageRule:
      line = "[ Usage ";
      line.append(2, kDoubleLine);
      line.append(69, kSingleLine);
      line += ']';
      return line;
    case RowForm::kPrompt:
      line = "--";
      line.append(2, kSingleLine);
      line.append(2, kDoubleLine);
      line += "[ Press ENTER to continue ]";
      line.append(2, kDoubleLine);
      line.append(2, kSingleLine);
      line += "--";
      return line;
    case RowForm::kAsIs:
    case RowForm::kFramed:
    case RowForm::kHelpOnly: break;
  }
  line = texts;
  while (*texts != 0) ++texts;
  ++texts;
  if (row.form == RowForm::kAsIs) return line;
  if (row.form == RowForm::kHelpOnly && screen != UsageScreen::kHelp) {
    line = "[";
  }
  line.resize(79, ' ');
  line += ']';
  return line;
}

}  // namespace

void ShowUsageScreen(Console& console, UsageScreen screen) {
  int foreground = -1;
  int background = -1;
  const char* texts = kRowTexts;
  for (const UsageRow& row : kRows) {
    if (row.foreground != foreground || row.background != background) {
      foreground = row.foreground;
      background = row.background;
      console.SetColours(foreground, background);
    }
    console.WriteItemLine(RowText(row, screen, texts));
  }
  console.SetColours(7, 0);
}

Text UsageText(const char* line_end) {
  Text text;
  const char* texts = kRowTexts;
  for (const UsageRow& row : kRows) {
    text += RowText(row, UsageScreen::kHelp, texts);
    text += line_end;
  }
  return text;
}

Text HelpText(const char* line_end) {
  // Plain ASCII, at most 79 columns: it reads alike in any encoding.
  static constexpr const char* kVariables[] = {
      "",
      "BGFAX names the directory of FAXIN.LOG, BGFAX's reception log; MCMAIL",
      "that of McMail's Lastuser files, MCMAILt.INH for the task's last "
      "character t.",
      "For example, with BGFAX=C:\\BGFAX and MCMAIL=C:\\MCMAIL, TROVANE 01 "
      "reads",
      "C:\\BGFAX\\FAXIN.LOG and appends one record to C:\\MCMAIL\\MCMAIL1.INH.",
  };
  Text text = UsageText(line_end);
  for (const char* line : kVariables) {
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
