#include "app/task_designator.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

struct TailCase {
  Text tail;
  Text designator;
};

TEST(TaskDesignatorTest, FormsDesignatorFromCommandTail) {
  const TailCase cases[] = {
      {"\r", ""},
      {"", ""},
      {"    \r", ""},
      {" 01\r", "01"},
      {" 1\r", "1"},
      {"01\r", "01"},
      {" ab\r", "AB"},
      {" az{`@\r", "AZ{`@"},
      {" 7  \r", "7  "},
      {" \t5\r", "\t5"},
      {"\t 5\r", "\t 5"},
      {" 1 2\r", "1 2"},
      {" \x80\xe9x\xff\r", "\x80\xe9X\xff"},
      {Text(" 12\0 34\r", 8), "12"},
      {" 12\r34\r", "12"},
      {" 12", "12"},  // a tail without its CR ends where it ends
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(TaskDesignator(c.tail), c.designator) << "tail: " << c.tail;
  }
}

TEST(TaskDesignatorTest, LongestTailKeepsEveryByte) {
  Text tail = " " + Text(125, 'x') + "\r";
  EXPECT_EQ(TaskDesignator(tail), Text(125, 'X'));
}

}  // namespace
}  // namespace trovane
