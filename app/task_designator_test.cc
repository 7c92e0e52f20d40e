/*
 * Checks how a raw DOS command tail turns into a task designator, a request with its options, or a
 * one-line refusal. Most tests walk a table of tails through TaskDesignator, RequestOf or
 * ReadCommandLine and compare the result row by row. TaskDesignator is tested apart because it
 * forms a designator from whatever it is given, while ReadCommandLine first takes the options off
 * and may refuse. Accepted lines are folded into one text by Taken; refused ones are compared with
 * their full wording. The rows share no state, so they can be added or moved freely.
 */
#include "app/task_designator.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

// The fields are Text, not char pointers, because a tail may hold a NUL in its middle.
struct TailCase {
  Text tail;
  Text designator;
};

TEST(TaskDesignatorTest, FormsDesignatorFromCommandTail) {
  // The bytes `, { and @ border the letter ranges and stay as they are. A tab is no leading space,
  // so it ends the skipping. The row with the NUL gives its length, 8, since a tail made from the
  // bare literal would stop at the NUL and not show that the 34 is cut off.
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
    // EXPECT and not ASSERT, so that one wrong row does not hide the rows after it.
    EXPECT_EQ(TaskDesignator(c.tail), c.designator) << "tail: " << c.tail;
  }
}

TEST(TaskDesignatorTest, LongestTailKeepsEveryByte) {
  // A DOS command tail holds at most 126 characters and its CR: one space, 125 letters and the CR
  // fill all 127 bytes.
  Text tail = " " + Text(125, 'x') + "\r";
  EXPECT_EQ(TaskDesignator(tail), Text(125, 'X'));
}

// Holds the request alone; the wording of a refusal is checked with RefusalCase.
struct RequestCase {
  Text tail;
  Request request;
};

TEST(TaskDesignatorTest, HelpAndVersionOnlyAsTheWholeArgument) {
  // Two comparisons decide a row. First the whole argument, trailing spaces included, must equal a
  // help or version word: "--help " has seven bytes and does not. Then it is read word by word,
  // and there --help is found as an option that stands alone, hence refused. A tab does not
  // separate words, so "\t-h" is a word that begins with a tab, and thus a task.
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

// An empty refusal stands for a transfer, so a row here cannot expect the usage, version or list
// run.
struct RefusalCase {
  Text tail;
  Text refusal;  // empty: not refused
  Text designator;
};

TEST(CommandLineTest, RefusesEveryOptionItDoesNotTakeThere) {
  const Text kHint = " (trovane --help shows how to call it)";
  // The first refused word decides: of "--verbose --x" after the task, --verbose is named. A CR or
  // NUL ends the argument before any word is read, so a --x behind it is not refused. "a-- 1"
  // stays a task, since it is the first byte of a word that makes it an option.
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
    // A refusal is a newly made CommandLine, so the designator is empty even where the tail had a
    // task.
    EXPECT_EQ(line.designator, c.designator) << "tail: " << c.tail;
  }
}

TEST(CommandLineTest, DryRunAndListNameTheirTaskAsATransferDoes) {
  // The refusals are written without the closing hint, which the loop adds. For a refused row
  // dry_run is false even after --dry-run, since nothing read so far is carried into the refusal.
  // In "--list    ab " the spaces before the task go and the one behind it stays: "AB ".
  struct Case {
    Text tail;
    Request request;
    bool dry_run;
    Text designator;
    Text refusal;
  } cases[] = {
      {" --dry-run 01\r", Request::kTransfer, true, "01", ""},
      {" --list 01\r", Request::kList, false, "01", ""},
      {" --list    ab \r", Request::kList, false, "AB ", ""},
      {" --dry-run -H\r", Request::kRefused, false, "", "unknown option -H"},
      {" --list -v\r", Request::kRefused, false, "", "-v stands alone"},
      {" --dry-run x-\r", Request::kTransfer, true, "X-", ""},
      {" --list\r", Request::kRefused, false, "", "--list needs a task"},
      {" --dry-run   \r", Request::kRefused, false, "",
       "--dry-run needs a task"},
      {" --dry-run --list 1\r", Request::kRefused, false, "",
       "--list stands alone"},
      {" 01 --dry-run\r", Request::kRefused, false, "",
       "--dry-run goes before the task"},
      {" --list 1 --verbose\r", Request::kRefused, false, "",
       "unknown option --verbose"},
      {" --list --help\r", Request::kRefused, false, "", "--help stands alone"},
      {" --DRY-RUN 1\r", Request::kRefused, false, "",
       "unknown option --DRY-RUN"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(c.tail);
    EXPECT_EQ(line.request, c.request) << c.tail;
    EXPECT_EQ(line.dry_run, c.dry_run) << c.tail;
    EXPECT_EQ(line.designator, c.designator) << c.tail;
    // An accepted line must have no refusal text at all, so the hint is added to a non-empty one
    // alone.
    EXPECT_EQ(line.refusal,
              c.refusal.empty()
                  ? Text()
                  : c.refusal + " (trovane --help shows how to call it)")
        << c.tail;
  }
}

// Everything a command line it takes sets, as one text, so that a table
// row says it whole and a wrong field shows beside the right ones.
Text Taken(const CommandLine& line) {
  // No row expects "other", so a request besides these two makes the comparison fail. The parts
  // come in a fixed order, so --catch-up --dry-run and --dry-run --catch-up give the same text.
  Text taken = line.request == Request::kList       ? "list"
               : line.request == Request::kTransfer ? "transfer"
                                                    : "other";
  if (line.dry_run) taken += " dry-run";
  if (line.catch_up) taken += " catch-up";
  // FaxSourceName returns a char pointer, so the first operand must be a Text for + to join them.
  taken += Text(" from ") + FaxSourceName(line.source);
  if (!line.device.empty()) taken += " device " + line.device;
  // The brackets make spaces at the end of the task visible, as in "[AB  ]".
  taken += " [" + line.designator + "]";
  return taken;
}

TEST(CommandLineTest, OptionsStandBeforeTheTaskInAnyOrder) {
  // The device is checked against the receiver after the last option is read, so --device may come
  // before --from, and a bgfax in between does no harm if a later --from replaces it. A value
  // starts after the word's first "=": --device=a=b gives a=b. A repeat sets the same bit of one
  // mask again, so two --list still leave 4 and count as --list alone.
  const struct {
    Text tail;
    Text taken;
  } cases[] = {
      {" 01\r", "transfer from bgfax [01]"},
      {" --dry-run 01\r", "transfer dry-run from bgfax [01]"},
      {" --catch-up 01\r", "transfer catch-up from bgfax [01]"},
      {" --dry-run --catch-up 01\r",
       "transfer dry-run catch-up from bgfax [01]"},
      {" --catch-up --dry-run 01\r",
       "transfer dry-run catch-up from bgfax [01]"},
      {" --list 01\r", "list from bgfax [01]"},
      {" --from bgfax 01\r", "transfer from bgfax [01]"},
      {" --from=bgfax 01\r", "transfer from bgfax [01]"},
      {" --from hylafax 01\r", "transfer from hylafax [01]"},
      {" --from=hylafax 01\r", "transfer from hylafax [01]"},
      {" --from mgetty 01\r", "transfer from mgetty [01]"},
      {" --from=mgetty 01\r", "transfer from mgetty [01]"},
      {" --from mgetty --device ttyS1 01\r",
       "transfer from mgetty device ttyS1 [01]"},
      {" --device ttyS1 --from mgetty 01\r",
       "transfer from mgetty device ttyS1 [01]"},
      {" --device=ttyS1 --from=hylafax 01\r",
       "transfer from hylafax device ttyS1 [01]"},
      // A value keeps its case and every byte but the spaces around it;
      // only the task is upper-cased.
      {" --from hylafax --device=/dev/ttyS1 ab\r",
       "transfer from hylafax device /dev/ttyS1 [AB]"},
      {" --device=a=b --from hylafax 1\r",
       "transfer from hylafax device a=b [1]"},
      {" --dry-run --from hylafax --catch-up --device ttyS1 01\r",
       "transfer dry-run catch-up from hylafax device ttyS1 [01]"},
      {" --catch-up --device ttyS1 --dry-run --from=mgetty 01\r",
       "transfer dry-run catch-up from mgetty device ttyS1 [01]"},
      {" --from mgetty --catch-up --dry-run 01\r",
       "transfer dry-run catch-up from mgetty [01]"},
      // An option given again changes nothing; of a value given again, the
      // last is taken.
      {" --dry-run --dry-run 01\r", "transfer dry-run from bgfax [01]"},
      {" --list --list 01\r", "list from bgfax [01]"},
      {" --from bgfax --from=mgetty 01\r", "transfer from mgetty [01]"},
      {" --from hylafax --device a --device b 01\r",
       "transfer from hylafax device b [01]"},
      {" --from mgetty --device a --from bgfax --from=hylafax 01\r",
       "transfer from hylafax device a [01]"},
      // Spaces between the words are spaces between them, however many;
      // the task keeps its own, as a whole tail does.
      {"   --dry-run    --catch-up   ab  \r",
       "transfer dry-run catch-up from bgfax [AB  ]"},
      {" --from   mgetty  1 2\r", "transfer from mgetty [1 2]"},
      {" --dry-run 0-1\r", "transfer dry-run from bgfax [0-1]"},
      {" --dry-run \t-h\r", "transfer dry-run from bgfax [\t-H]"},
      {Text(" --dry-run 01\0 --x\r", 19), "transfer dry-run from bgfax [01]"},
      {" --catch-up 01\r --x", "transfer catch-up from bgfax [01]"},
  };
  for (const auto& c : cases) {
    const CommandLine line = ReadCommandLine(c.tail);
    EXPECT_EQ(Taken(line), c.taken) << "tail: " << c.tail;
    // An accepted line may carry neither a refusal nor the mark of a help request.
    EXPECT_EQ(line.refusal, "") << "tail: " << c.tail;
    EXPECT_FALSE(line.asks_help) << "tail: " << c.tail;
  }
}

TEST(CommandLineTest, RefusesEachWrongCombinationWithItsLine) {
  const Text kHint = " (trovane --help shows how to call it)";
  // A missing value names the option alone, but an option behind the task, or one with a "=" it
  // does not take, is shown as the whole word: --from=hylafax. In "--from 01" the task is taken as
  // the value; it is no known word, index 15, and 15 - 12 = 3 lies past the last receiver, 2.
  // "--list --from bgfax" is refused although bgfax is the default, since the mask is 4 + 8 = 12,
  // not 4.
  const struct {
    Text tail;
    Text refusal;
  } cases[] = {
      // An option after the task, named as what it is.
      {" 01 --catch-up\r", "--catch-up goes before the task"},
      {" --dry-run 01 --catch-up\r", "--catch-up goes before the task"},
      {" 01 --from hylafax\r", "--from goes before the task"},
      {" 01 --from=hylafax\r", "--from=hylafax goes before the task"},
      {" 01 --device ttyS1\r", "--device goes before the task"},
      {" 01 --list\r", "--list goes before the task"},
      {" --catch-up 01 -x\r", "unknown option -x"},
      {" --catch-up 01 --help\r", "--help stands alone"},
      // --list goes with nothing else.
      {" --list --dry-run 01\r", "--list stands alone"},
      {" --catch-up --list 01\r", "--list stands alone"},
      {" --list --from bgfax 01\r", "--list stands alone"},
      {" --from=mgetty --list 01\r", "--list stands alone"},
      // A value: missing, or not one --from takes.
      {" --from\r", "--from needs a value"},
      {" --from=\r", "--from needs a value"},
      {" --from= 01\r", "--from needs a value"},
      {" --from    \r", "--from needs a value"},
      {" --from --dry-run 01\r", "--from needs a value"},
      {" --device\r", "--device needs a value"},
      {" --device= --from mgetty 01\r", "--device needs a value"},
      {" --from mgetty --device -x 01\r", "--device needs a value"},
      {" --from fax 01\r", "--from takes bgfax, hylafax or mgetty"},
      {" --from=HylaFAX 01\r", "--from takes bgfax, hylafax or mgetty"},
      {" --from=hylafax= 01\r", "--from takes bgfax, hylafax or mgetty"},
      {" --from 01\r", "--from takes bgfax, hylafax or mgetty"},
      // --device is a device of a receiver other than BGFAX.
      {" --device ttyS1 01\r", "--device needs --from hylafax or mgetty"},
      {" --from bgfax --device ttyS1 01\r",
       "--device needs --from hylafax or mgetty"},
      {" --device=ttyS1 --from=bgfax 01\r",
       "--device needs --from hylafax or mgetty"},
      // No task after the options: the last one names what is missing.
      {" --catch-up\r", "--catch-up needs a task"},
      {" --dry-run --catch-up  \r", "--catch-up needs a task"},
      {" --from hylafax\r", "--from needs a task"},
      {" --from=mgetty --device ttyS1\r", "--device needs a task"},
      // An option that takes no value takes no "=".
      {" --dry-run=yes 01\r", "unknown option --dry-run=yes"},
      {" --catch-up= 01\r", "unknown option --catch-up="},
      {" --list=01\r", "unknown option --list=01"},
      // What is not an option of the program at all.
      {" --catchup 01\r", "unknown option --catchup"},
      {" --FROM bgfax 01\r", "unknown option --FROM"},
      {" --dry-run --verbose 01\r", "unknown option --verbose"},
      {" --catch-up -1\r", "unknown option -1"},
      {" --dry-run --version\r", "--version stands alone"},
      {" --catch-up -h 01\r", "-h stands alone"},
  };
  for (const auto& c : cases) {
    const CommandLine line = ReadCommandLine(c.tail);
    EXPECT_EQ(line.request, Request::kRefused) << "tail: " << c.tail;
    EXPECT_EQ(line.refusal, c.refusal + kHint) << "tail: " << c.tail;
    EXPECT_EQ(line.designator, "") << "tail: " << c.tail;
  }
}

TEST(CommandLineTest, HelpByNameIsToldFromAnEmptyTail) {
  // An empty tail and a help word both select the usage run; asks_help is what tells them apart.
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
  // The trailing space is kept and the letters are upper-cased, even in what looks like an option.
  EXPECT_EQ(TaskDesignator(" --help \r"), "--HELP ");
}

}  // namespace
}  // namespace trovane
