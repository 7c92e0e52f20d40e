// The usage screen's 16 lines as the e2e tests expect to read them back,
// with the frame's glyphs spelled as the test needs them (code page 437
// bytes from a terminal's cells or a redirected file, UTF-8 or ASCII
// stand-ins from the help text).
#ifndef TROVANE_TESTS_E2E_USAGE_LINES_H_
#define TROVANE_TESTS_E2E_USAGE_LINES_H_

#include <string>
#include <vector>

namespace trovane::e2e {

// How the frame's four glyphs are spelled: ─ (C4h), ═ (CDh), « and ».
struct UsageGlyphs {
  std::string line;
  std::string double_line;
  std::string open;
  std::string close;
};

inline const UsageGlyphs kCp437Glyphs{"\xC4", "\xCD", "\xAE", "\xAF"};

// The prompt line, row 16 (39 columns).
inline std::string UsagePrompt(const UsageGlyphs& g = kCp437Glyphs) {
  return "--" + g.line + g.line + g.double_line + g.double_line +
         "[ Press ENTER to continue ]" + g.double_line + g.double_line +
         g.line + g.line + "--";
}

// The 16 lines. A request for help names the sysop's checks in row 13;
// without an argument that row is the frame's empty row, as the screen has
// always been.
inline std::vector<std::string> UsageLines(
    bool help, const UsageGlyphs& g = kCp437Glyphs) {
  std::string rule;
  for (int i = 0; i < 69; ++i) rule += g.line;
  const std::string title = "[ Trovane " + rule + "]";
  const std::string usage =
      "[ Usage " + g.double_line + g.double_line + rule + "]";
  const std::string empty = "[" + std::string(78, ' ') + "]";
  return {
      title,
      "[ A BGFAX   To Mcmail Lastuser Utility !" + std::string(39, ' ') + "]",
      title,
      "",
      usage,
      "[ Using Trovane is pretty simple, run it like this:" +
          std::string(28, ' ') + "]",
      empty,
      "[ TROVANE tt" + std::string(67, ' ') + "]",
      empty,
      "[ where " + g.open + "tt" + g.close +
          " is a *TWO* digit task number... for example.. for task one:" +
          std::string(7, ' ') + "]",
      empty,
      "[ C:\\Bgfax\\Trovane 01" + std::string(58, ' ') + "]",
      help ? "[ TROVANE --dry-run 01: what a run would do.  TROVANE --list "
             "01: its records.  ]"
           : empty,
      usage,
      "",
      UsagePrompt(g),
  };
}

// What the help text says after the usage lines: what BGFAX and MCMAIL
// must hold, with an example.
inline std::vector<std::string> HelpTrailer() {
  return {
      "",
      "BGFAX names the directory of FAXIN.LOG, BGFAX's reception log; MCMAIL",
      "that of McMail's Lastuser files, MCMAILt.INH for the task's last "
      "character t.",
      "For example, with BGFAX=C:\\BGFAX and MCMAIL=C:\\MCMAIL, TROVANE 01 "
      "reads",
      "C:\\BGFAX\\FAXIN.LOG and appends one record to C:\\MCMAIL\\MCMAIL1.INH.",
  };
}

}  // namespace trovane::e2e

#endif  // TROVANE_TESTS_E2E_USAGE_LINES_H_
