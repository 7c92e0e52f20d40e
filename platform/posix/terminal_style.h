// What the terminal can show, as the environment tells it at start: the
// locale's character set (UTF-8 or not) and whether the terminal can place
// a cursor at all (TERM).
#ifndef TROVANE_PLATFORM_POSIX_TERMINAL_STYLE_H_
#define TROVANE_PLATFORM_POSIX_TERMINAL_STYLE_H_

namespace trovane::posix {

struct TerminalStyle {
  // The locale's character set is UTF-8: glyphs go out in UTF-8. Otherwise
  // only ASCII is sent, with stand-ins for the rest.
  bool utf8 = true;
  // The terminal places the cursor and sets colours by escape sequences.
  // Otherwise (TERM=dumb, no TERM) it gets plain lines of text.
  bool addressable = true;
};

// From the values of TERM, LC_ALL, LC_CTYPE and LANG (nullptr for unset).
// The character set is that of the first of LC_ALL, LC_CTYPE and LANG that
// is set and not empty, as POSIX chooses the locale's category; none set
// is the C locale, which is ASCII.
TerminalStyle StyleFromEnvironment(const char* term, const char* lc_all,
                                   const char* lc_ctype, const char* lang);

// The same from this process's environment.
TerminalStyle StyleOfThisProcess();

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_TERMINAL_STYLE_H_
