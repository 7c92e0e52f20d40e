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

struct RequestCase {
  Text tail;
  Request request;
};

TEST(TaskDesignatorTest, HelpAndVersionOnlyAsTheWholeArgument) {
  const RequestCase cases[] = {
      // What selects each run.
      {"\r", Request::kUsage},
      {"   \r", Request::kUsage},
      {" --help\r", Request::kUsage},
      {" -h\r", Request::kUsage},
      {" /?\r", Request::kUsage},
      {"   /?\r", Request::kUsage},
      {" --version\r", Request::kVersion},
      {" --version", Request::kVersion},  // without its CR
      {Text(" --version\0x\r", 13), Request::kVersion},
      {" 01\r", Request::kTransfer},
      // Everything else is a task, as it always was.
      {" h\r", Request::kTransfer},
      {" xh\r", Request::kTransfer},
      {" -H\r", Request::kTransfer},
      {" --HELP\r", Request::kTransfer},
      {" --Version\r", Request::kTransfer},
      {" /h\r", Request::kTransfer},
      {" ?\r", Request::kTransfer},
      {" --help \r", Request::kTransfer},  // trailing spaces are its own
      {" --help 01\r", Request::kTransfer},
      {" 01 --help\r", Request::kTransfer},
      {" --version 1\r", Request::kTransfer},
      {" \t-h\r", Request::kTransfer},
      {" --\r", Request::kTransfer},
      {" -\r", Request::kTransfer},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(RequestOf(c.tail), c.request) << "tail: " << c.tail;
  }
}

TEST(TaskDesignatorTest, AHelpLookalikeKeepsItsDesignator) {
  // "-H" is task H: its file name byte is the last one, "H".
  EXPECT_EQ(TaskDesignator(" -H\r"), "-H");
  EXPECT_EQ(TaskDesignator(" --help \r"), "--HELP ");
}

}  // namespace
}  // namespace trovane
