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
      {" -?\r", Request::kUsage},
      {" /?\r", Request::kUsage},
      {"   /?\r", Request::kUsage},
      {" --version\r", Request::kVersion},
      {" --version", Request::kVersion},  // without its CR
      {Text(" --version\0x\r", 13), Request::kVersion},
      {" -v\r", Request::kVersion},
      {" -V\r", Request::kVersion},
      {" 01\r", Request::kTransfer},
      // Everything else is a task, as it always was, but for words that
      // begin with "-": options, refused where the program does not take
      // them.
      {" h\r", Request::kTransfer},
      {" xh\r", Request::kTransfer},
      {" -H\r", Request::kRefused},
      {" -version\r", Request::kRefused},
      {" -help\r", Request::kRefused},
      {" --HELP\r", Request::kRefused},
      {" --Version\r", Request::kRefused},
      {" /h\r", Request::kTransfer},
      {" ?\r", Request::kTransfer},
      {" --help \r", Request::kRefused},  // trailing spaces are its own
      {" --help 01\r", Request::kRefused},
      {" 01 --help\r", Request::kRefused},
      {" --version 1\r", Request::kRefused},
      {" \t-h\r", Request::kTransfer},
      {" --\r", Request::kRefused},
      {" -\r", Request::kRefused},
      {" -h 01\r", Request::kRefused},
      {" -v 1\r", Request::kRefused},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(RequestOf(c.tail), c.request) << "tail: " << c.tail;
  }
}

struct RefusalCase {
  Text tail;
  Text refusal;  // empty: not refused
  Text designator;
};

TEST(CommandLineTest, RefusesEveryOptionItDoesNotTakeThere) {
  const Text kHint = " (trovane --help shows how to call it)";
  const RefusalCase cases[] = {
      {" --verbose\r", "unknown option --verbose" + kHint, ""},
      {" --dry-runn 01\r", "unknown option --dry-runn" + kHint, ""},
      {" --frobnicate\r", "unknown option --frobnicate" + kHint, ""},
      {" --\r", "unknown option --" + kHint, ""},
      {" 01 --verbose\r", "unknown option --verbose" + kHint, ""},
      {" 01 --verbose --x\r", "unknown option --verbose" + kHint, ""},
      {" --HELP\r", "unknown option --HELP" + kHint, ""},
      {" --help 01\r", "--help stands alone" + kHint, ""},
      {" 01 --version\r", "--version stands alone" + kHint, ""},
      {" --help \r", "--help stands alone" + kHint, ""},
      // A word that begins with one '-' is an option too.
      {" -H\r", "unknown option -H" + kHint, ""},
      {" -version\r", "unknown option -version" + kHint, ""},
      {" -x\r", "unknown option -x" + kHint, ""},
      {" -\r", "unknown option -" + kHint, ""},
      {" -1\r", "unknown option -1" + kHint, ""},
      {" 01 -v\r", "-v stands alone" + kHint, ""},
      {" -h 01\r", "-h stands alone" + kHint, ""},
      {" -? 01\r", "-? stands alone" + kHint, ""},
      {" -V \r", "-V stands alone" + kHint, ""},
      {" 01 -x\r", "unknown option -x" + kHint, ""},
      // Not options: tasks, named by their last byte, as always.
      {" xh\r", "", "XH"},
      {" /h\r", "", "/H"},
      {" 0-1\r", "", "0-1"},
      {" \t-v\r", "", "\t-V"},
      {" 01\r", "", "01"},
      {" a-- 1\r", "", "A-- 1"},
      {" \t--x\r", "", "\t--X"},
      {Text(" 01\0 --x\r", 10), "", "01"},  // nothing after the NUL counts
      {" 01\r --x", "", "01"},
  };
  for (const RefusalCase& c : cases) {
    const CommandLine line = ReadCommandLine(c.tail);
    EXPECT_EQ(line.request,
              c.refusal.empty() ? Request::kTransfer : Request::kRefused)
        << "tail: " << c.tail;
    EXPECT_EQ(line.refusal, c.refusal) << "tail: " << c.tail;
    EXPECT_EQ(line.designator, c.designator) << "tail: " << c.tail;
  }
}

TEST(CommandLineTest, DryRunAndListNameTheirTaskAsATransferDoes) {
  struct Case {
    Text tail;
    Request request;
    Text designator;
    Text refusal;
  } cases[] = {
      {" --dry-run 01\r", Request::kDryRun, "01", ""},
      {" --list 01\r", Request::kList, "01", ""},
      {" --list    ab \r", Request::kList, "AB ", ""},
      {" --dry-run -H\r", Request::kRefused, "", "unknown option -H"},
      {" --list -v\r", Request::kRefused, "", "-v stands alone"},
      {" --dry-run x-\r", Request::kDryRun, "X-", ""},
      {" --list\r", Request::kRefused, "", "--list needs a task"},
      {" --dry-run   \r", Request::kRefused, "", "--dry-run needs a task"},
      {" --dry-run --list 1\r", Request::kRefused, "",
       "--list goes before the task"},
      {" 01 --dry-run\r", Request::kRefused, "",
       "--dry-run goes before the task"},
      {" --list 1 --verbose\r", Request::kRefused, "",
       "unknown option --verbose"},
      {" --list --help\r", Request::kRefused, "", "--help stands alone"},
      {" --DRY-RUN 1\r", Request::kRefused, "", "unknown option --DRY-RUN"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(c.tail);
    EXPECT_EQ(line.request, c.request) << c.tail;
    EXPECT_EQ(line.designator, c.designator) << c.tail;
    EXPECT_EQ(line.refusal,
              c.refusal.empty()
                  ? Text()
                  : c.refusal + " (trovane --help shows how to call it)")
        << c.tail;
  }
}

TEST(CommandLineTest, HelpByNameIsToldFromAnEmptyTail) {
  EXPECT_TRUE(ReadCommandLine(" --help\r").asks_help);
  EXPECT_TRUE(ReadCommandLine(" -h\r").asks_help);
  EXPECT_TRUE(ReadCommandLine(" -?\r").asks_help);
  EXPECT_TRUE(ReadCommandLine(" /?\r").asks_help);
  EXPECT_FALSE(ReadCommandLine("  \r").asks_help);
  EXPECT_EQ(ReadCommandLine("  \r").request, Request::kUsage);
}

TEST(TaskDesignatorTest, AHelpLookalikeKeepsItsDesignator) {
  // The designator itself is formed from any tail; the command line is
  // what refuses a word that begins with '-'.
  EXPECT_EQ(TaskDesignator(" -H\r"), "-H");
  EXPECT_EQ(TaskDesignator(" --help \r"), "--HELP ");
}

}  // namespace
}  // namespace trovane
