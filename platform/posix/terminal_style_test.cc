/*
 * Checks how environment values become a TerminalStyle. The values are passed to
 * StyleFromEnvironment as arguments, so neither test reads or changes the variables of the process
 * it runs in. One table varies the locale with TERM held fixed, the other varies TERM with the
 * locale held fixed.
 */
#include "platform/posix/terminal_style.h"

#include <gtest/gtest.h>

namespace trovane::posix {
namespace {

TEST(TerminalStyleTest, CharacterSetFromTheLocale) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  // The near misses fail at different points of the match against "utf8": "en_US" has no dot and
  // so no codeset, "UTF-16" differs at the 1, and "UTF-8X" has a letter left when the match is
  // used up.
  const Case cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, nullptr, "sr_RS.UTF-8@latin", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "fr_FR.ISO-8859-15@euro", false},
      {nullptr, nullptr, "ru_RU.KOI8-R", false},
      {nullptr, nullptr, "en_US.UTF-16", false},
      {nullptr, nullptr, "en_US.UTF-8X", false},
      {nullptr, nullptr, nullptr, false},  // nothing set: the C locale
      {nullptr, nullptr, "", false},
      // LC_ALL comes first, then LC_CTYPE, then LANG; empty ones count as
      // unset.
      {"POSIX", "C.UTF-8", "C.UTF-8", false},
      {"C.UTF-8", "C", "C", true},
      {nullptr, "C", "C.UTF-8", false},
      {nullptr, "en_GB.UTF-8", "C", true},
      {"", "", "C.UTF-8", true},
      {"", "de_DE.ISO-8859-1", "C.UTF-8", false},
  };
  for (const Case& c : cases) {
    const TerminalStyle style =
        StyleFromEnvironment("xterm", c.lc_all, c.lc_ctype, c.lang);
    // All rows fail at this one line, so the values are printed to tell them apart; "-" is an
    // unset variable, an empty one prints as nothing.
    EXPECT_EQ(style.utf8, c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-")
        << " " << (c.lang ? c.lang : "-");
    // No locale, set or not, may affect cursor addressing.
    EXPECT_TRUE(style.addressable);
  }
}

TEST(TerminalStyleTest, CursorAddressingFromTerm) {
  struct Case {
    const char* term;
    bool addressable;
  };
  const Case cases[] = {
      {"xterm", true}, {"xterm-256color", true}, {"screen", true},
      {"linux", true}, {"vt100", true},          {"dumb", false},
      {"", false},     {nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        StyleFromEnvironment(c.term, nullptr, nullptr, "C.UTF-8").addressable,
        c.addressable)
        << (c.term ? c.term : "unset");
  }
}

}  // namespace
}  // namespace trovane::posix
