#include "platform/win32/win_command_line.h"

#include <gtest/gtest.h>

namespace trovane::win32 {
namespace {

TEST(DosCommandTail, TheArgumentsAfterOneBlankEach) {
  struct Case {
    std::u16string line;
    Text tail;
  };
  const Case cases[] = {
      {u"trovane.exe 01", " 01\r"},
      {u"trovane", "\r"},
      {u"", "\r"},
      {u"trovane.exe", "\r"},
      // Blanks outside every argument are no part of the tail: cmd leaves
      // the one before a redirection in the line ("trovane 01 >NUL").
      {u"trovane 01 ", " 01\r"},
      {u"trovane 02  ", " 02\r"},
      {u"trovane   7  ", " 7\r"},
      {u"trovane\t01\t", " 01\r"},
      {u"trovane  1   2", " 1 2\r"},
      // Quotes group the name; a quote-free space ends it.
      {u"\"C:\\Program Files\\Trovane\\trovane.exe\" 01", " 01\r"},
      {u"\"C:\\Program Files\"\\trovane.exe 5", " 5\r"},
      {u"C:\\BBS\\trovane.exe 1 2", " 1 2\r"},
      // A quoted argument keeps its blanks; the quotes group, as the C
      // runtime reads them.
      {u"trovane \"01 \"", " 01 \r"},
      {u"trovane \"a b\"", " a b\r"},
      {u"trovane \" 1\"", "  1\r"},
      {u"trovane \"\"", " \r"},
      {u"trovane a\"b c\"d", " ab cd\r"},
      // Backslashes: as they are, but halved before a quote, whose odd
      // last one makes the quote a character.
      {u"trovane C:\\BBS\\", " C:\\BBS\\\r"},
      {u"trovane \\\"1", " \"1\r"},
      {u"trovane \\\\\"1 2\"", " \\1 2\r"},
      {u"trovane \"a\"\"b\"", " a\"b\r"},
      {u"trovane /?", " /?\r"},
      // Code page 437 bytes; what it lacks becomes "?".
      {u"trovane \u00E9\u20AC", " \x82?\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosCommandTail(c.line), c.tail)
        << std::string(c.line.begin(), c.line.end());
  }
}

TEST(SplitCommandLine, TheNameThenEachArgument) {
  const std::vector<std::u16string> expected = {u"C:\\My BBS\\trovane.exe",
                                                u"01", u"a b", u""};
  EXPECT_EQ(SplitCommandLine(u"\"C:\\My BBS\\trovane.exe\"  01 \"a b\" \"\"  "),
            expected);
  EXPECT_EQ(SplitCommandLine(u"trovane"),
            std::vector<std::u16string>{u"trovane"});
}

TEST(DosCommandTail, HoldsAtMost126BytesAndTheCr) {
  std::u16string line = u"trovane " + std::u16string(200, u'9');
  Text tail = DosCommandTail(line);
  ASSERT_EQ(tail.size(), 127u);
  EXPECT_EQ(tail.front(), ' ');
  EXPECT_EQ(tail.back(), '\r');
  EXPECT_EQ(tail.substr(1, 125), Text(125, '9'));
}

// An environment block: entries ended by NUL, an empty one at the end.
std::u16string Block(std::initializer_list<std::u16string> entries) {
  std::u16string block;
  for (const std::u16string& entry : entries) {
    block += entry;
    block.push_back(u'\0');
  }
  block.push_back(u'\0');
  return block;
}

TEST(DosEnvironment, GivesTheEntriesInOrder) {
  std::u16string block = Block({u"COMSPEC=C:\\WINDOWS\\cmd.exe",
                                u"BGFAX=C:\\BGFAX", u"MCMAIL=C:\\BBS\\ "});
  std::vector<Text> expected = {"COMSPEC=C:\\WINDOWS\\cmd.exe",
                                "BGFAX=C:\\BGFAX", "MCMAIL=C:\\BBS\\ "};
  EXPECT_EQ(DosEnvironment(block.c_str()), expected);
}

TEST(DosEnvironment, LeavesOutWindowsOwnEntries) {
  std::u16string block = Block(
      {u"=::=::\\", u"=C:=C:\\BBS", u"PATH=C:\\DOS", u"=ExitCode=00000000"});
  std::vector<Text> expected = {"PATH=C:\\DOS"};
  EXPECT_EQ(DosEnvironment(block.c_str()), expected);
}

TEST(DosEnvironment, UpperCasesNamesButNotValues) {
  std::u16string block =
      Block({u"Bgfax=C:\\bgfax", u"mcMail=c:\\bbs=x", u"x_y1=Mixed Case"});
  std::vector<Text> expected = {"BGFAX=C:\\bgfax", "MCMAIL=c:\\bbs=x",
                                "X_Y1=Mixed Case"};
  EXPECT_EQ(DosEnvironment(block.c_str()), expected);
}

TEST(DosEnvironment, ConvertsToCodePage437) {
  std::u16string block = Block({u"BGFAX=C:\\F\u00E4x", u"EURO=\u20AC"});
  std::vector<Text> expected = {"BGFAX=C:\\F\x84x", "EURO=?"};
  EXPECT_EQ(DosEnvironment(block.c_str()), expected);
}

TEST(DosEnvironment, EmptyOrMissingBlock) {
  std::u16string empty = Block({});
  EXPECT_TRUE(DosEnvironment(empty.c_str()).empty());
  EXPECT_TRUE(DosEnvironment(nullptr).empty());
}

}  // namespace
}  // namespace trovane::win32
