// The usage screen: shown when the program is run without a task number,
// it tells how to call the program and waits for a key.
#ifndef TROVANE_APP_USAGE_SCREEN_H_
#define TROVANE_APP_USAGE_SCREEN_H_

#include "console/console.h"

namespace trovane {

// The two forms of the screen: the one a run without a task number shows,
// and the one a request for help (--help, -h, /?) shows, whose row 13 also
// names --dry-run and --list.
enum class UsageScreen { kNoTask, kHelp };

// Writes the 16 lines of the framed help from where the cursor stands (row
// 1, column 1 after the clear) in their three colour blocks; leaves the
// colours at light grey on black and the cursor at column 1 below the
// prompt line (row 17).
void ShowUsageScreen(Console& console, UsageScreen screen);

// The 16 lines of the help form as plain code page 437 text, each followed by
// `line_end`: what a request for help writes where standard output is not
// the screen.
Text UsageText(const char* line_end);

// UsageText followed by what the screen leaves unsaid and a reader of the
// text needs first: what BGFAX and MCMAIL must hold, with one example.
Text HelpText(const char* line_end);

// Polls the keyboard until any key is reported; the key is not used.
// Raises the end of input when redirected standard input ends.
void WaitForKey(Console& console);

}  // namespace trovane

#endif  // TROVANE_APP_USAGE_SCREEN_H_
