/*
 * Pins down how one xferfaxlog line becomes a record's fields, and how the log's path is made from
 * the spool. The line cases sit in one table: each row gives a line, the modem asked for, the two
 * flags expected back and, for a reception, the six fields. A single parameterized test body runs
 * every row, so a new case needs only a new row. Rows take their line from verbatim constants,
 * from a builder that varies a few fields of a valid reception, or from a literal where the shape
 * itself is under test.
 */
#include "faxlog/hylafax_log.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

// The lines HylaFAX 6.0.7's faxgetty wrote for a fax sent by efax over two
// iaxmodems (the reception, then the call it came on).
const Text kRecv6 =
    "01/02/27 02:39\tRECV\t000000001\tttyFSB\trecvq/fax000000001.tif\t\"\"\t"
    "fax\t\"+1.212.555.0100\"\t\"+1 212 555 0147\"\t2105385\t1\t0:00:20\t"
    "0:00:20\t\"\"\t\"Spike Sender\"\t\"12125550147\"\t\"<NONE>::5551234\"\t"
    "\"\"\t\"00 46 1E\"";
// Its pieces stand just where a RECV line's do, with "fax" as piece 6 and digits and durations
// after the quoted numbers, so only the record type keeps it from being taken as a reception. The
// expected answer is therefore no reception, yet not malformed.
const Text kCall6 =
    "01/02/27 02:39\tCALL\t000000001\tttyFSB\t\t\"\"\tfax\t"
    "\"+1.212.555.0100\"\t\"\"\t0\t0\t0:00:24\t0:00:24\t\"\"\t"
    "\"Spike Sender\"\t\"12125550147\"\t\"<NONE>::5551234\"\t\"\"\t\"\"";

// A RECV line of the current shape with the given TSI, reason and modem.
Text Recv(const Text& tsi, const Text& reason = "", const Text& modem = "ttyS0",
          const Text& qfile = "recvq/fax000000042.tif") {
  // The arguments go in raw, so a tab or quote in the TSI or reason reaches the parser as it would
  // in a log. The five empty quoted fields at the end mean the reason is closed by a quote, a tab
  // and a quote rather than by the line's end. The commid holds the same digits as the default
  // file name but no "fax" before them, which shows which of the two Field33 was taken from.
  return "12/31/26 23:59\tRECV\t000000042\t" + modem + "\t" + qfile +
         "\t\"\"\tfax\t\"+49 30 1234\"\t\"" + tsi +
         "\"\t1234\t3\t0:01:02\t0:00:58\t\"" + reason +
         "\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"";
}

// One row of the table. Two flags are needed because a refused line may still be well formed: a
// CALL line or another modem's reception expects false for both, a bad date expects malformed
// alone.
struct Case {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* name;
  Text line;
  Text device;
  bool reception;
  bool malformed;
  // Left empty in rows that expect no reception, since the test returns before comparing them.
  LogFields fields;  // Field33, Field46, Field72, Field18, Field1, Field7
};

// GoogleTest finds this by argument lookup, so it must stay in Case's namespace; a failure then
// shows the row's name instead of a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class HylafaxReceptionTest : public ::testing::TestWithParam<Case> {};

TEST_P(HylafaxReceptionTest, GivesTheSixFieldsOfAReception) {
  const Case& c = GetParam();
  // Filled with junk so that a field the parser fails to set shows up. This matters most for
  // Field18, whose expected value is empty, just what a fresh LogFields would hold.
  LogFields got{"x", "x", "x", "x", "x", "x"};
  // Starts as the opposite of what is expected, so the check below passes only if the call really
  // wrote the flag.
  bool malformed = !c.malformed;
  EXPECT_EQ(HylafaxReception(c.line, c.device, &got, &malformed), c.reception);
  EXPECT_EQ(malformed, c.malformed);
  if (!c.reception) return;
  EXPECT_EQ(got.Field1, c.fields.Field1);
  EXPECT_EQ(got.Field7, c.fields.Field7);
  EXPECT_EQ(got.Field18, c.fields.Field18);
  EXPECT_EQ(got.Field33, c.fields.Field33);
  EXPECT_EQ(got.Field46, c.fields.Field46);
  EXPECT_EQ(got.Field72, c.fields.Field72);
}

// The defaults match what Recv builds: 12/31/26 23:59 gives "12-31" and "23:59", and an empty
// reason gives "Finished". Rows with another line pass their own date and time.
LogFields Fields(Text name, Text id, Text notes = "Finished",
                 Text date = "12-31", Text time = "23:59") {
  // Filled by position, in the order noted at Case's fields member, with "" for Field18. A swap of
  // two texts would still compile, so the order here must follow LogFields.
  return LogFields{name, id, notes, "", date, time};
}

// Must stay below kRecv6, kCall6 and Recv, which its rows use while being initialized. Some values
// worth tracing: "fax00007.tif" is exactly 12 bytes and keeps its extension, while
// "incoming-fax-000123456789.tif" loses ".tif" and then all but its last 12 bytes. In
// TsiLikeTheNumbersButNotClosed the quote after x is followed by 1, 2 and 0:00, but the fourth
// piece, 0:00 y with its quote, is no duration, so the search goes on to the real closing quote.
const Case kCases[] = {
    {"Verbatim", kRecv6, "", true, false,
     Fields("fax000000001", "+1 212 555 0147", "Finished", "01-02", "02:39")},
    {"VerbatimOnItsModem", kRecv6, "ttyFSB", true, false,
     Fields("fax000000001", "+1 212 555 0147", "Finished", "01-02", "02:39")},
    {"VerbatimOnItsModemAsDevPath", kRecv6, "/dev/ttyFSB", true, false,
     Fields("fax000000001", "+1 212 555 0147", "Finished", "01-02", "02:39")},
    {"VerbatimOnAnotherModem", kRecv6, "ttyS1", false, false, {}},
    {"ModemNameIsNotAPrefixMatch", kRecv6, "ttyFS", false, false, {}},
    {"CallLine", kCall6, "", false, false, {}},
    {"SendLine",
     "01/02/27 03:00\tSEND\t000000002\tttyS0\t7\t\"\"\troot\t\"5550100\"\t"
     "\"+1 555 0100\"\t2105385\t1\t0:00:40\t0:00:31\t\"\"\t\"\"\t\"\"\t\"\"\t"
     "\"root\"\t\"00 46 1E\"\t\"\"",
     "",
     false,
     false,
     {}},
    {"PollLine",
     "01/02/27 03:00\tPOLL\t000000003\tttyS0\t8\t\"\"\troot\t\"5550100\"\t"
     "\"+1 555 0100\"\t2105385\t1\t0:00:40\t0:00:31\t\"\"\t\"\"\t\"\"\t\"\"",
     "",
     false,
     false,
     {}},
    {"UnsentLine",
     "01/02/27 03:00\tUNSENT\t\t\t9\t\"\"\troot\t\"5550100\"",
     "",
     false,
     false,
     {}},
    // HylaFAX 4.1: up to the reason, no caller ID.
    {"HylafaxFourOne",
     "05/17/03 08:15\tRECV\t00000123\tttyS1\trecvq/fax00007.tif\t\"\"\tfax\t"
     "\"+1 555 0100\"\t\"  5551234\"\t2105385\t2\t0:01:10\t0:01:05\t\"\"",
     "", true, false,
     Fields("fax00007.tif", "5551234", "Finished", "05-17", "08:15")},
    // Before 4.0: no commid.
    {"BeforeCommid",
     "11/30/98 17:42\tRECV\tttyS0\trecvq/fax00012.tif\t\"\"\tfax\t"
     "\"+1 555 0100\"\t\"+1 555 9876\"\t1029\t1\t0:00:50\t0:00:45\t\"\"",
     "ttyS0", true, false,
     Fields("fax00012.tif", "+1 555 9876", "Finished", "11-30", "17:42")},
    {"BeforeCommidOtherModem",
     "11/30/98 17:42\tRECV\tttyS0\trecvq/fax00012.tif\t\"\"\tfax\t"
     "\"+1 555 0100\"\t\"+1 555 9876\"\t1029\t1\t0:00:50\t0:00:45\t\"\"",
     "ttyS1",
     false,
     false,
     {}},
    {"FailedReception",
     Recv("+1 555 0123", "RSPREC error/got DCN (sender abort)"), "", true,
     false, Fields("fax000000042", "+1 555 0123", "RSPREC e")},
    {"FailedWithShortReason", Recv("+1 555 0123", "No carrier"), "", true,
     false, Fields("fax000000042", "+1 555 0123", "No carri")},
    {"ReasonOfBlanksIsFinished", Recv("+1 555 0123", "   "), "", true, false,
     Fields("fax000000042", "+1 555 0123")},
    {"NoQfileTakesCommid", Recv("ID", "", "ttyS0", ""), "", true, false,
     Fields("000000042", "ID")},
    {"LongFileNameKeepsItsEnd",
     Recv("ID", "", "ttyS0", "recvq/incoming-fax-000123456789.tif"), "", true,
     false, Fields("000123456789", "ID")},
    {"EmptyTsi", Recv(""), "", true, false, Fields("fax000000042", "")},
    {"TsiPaddedWithBlanks", Recv("      5551234 "), "", true, false,
     Fields("fax000000042", "5551234")},
    {"TsiCutTo20", Recv("123456789012345678901234"), "", true, false,
     Fields("fax000000042", "12345678901234567890")},
    // Quoted fields are written raw: tabs and quotes inside them.
    {"TsiWithTab", Recv("a\tb"), "", true, false,
     Fields("fax000000042", "a?b")},
    {"TsiWithQuoteAndTab", Recv("a\"\tb"), "", true, false,
     Fields("fax000000042", "a\"?b")},
    {"TsiWithQuotes", Recv("\"quoted\""), "", true, false,
     Fields("fax000000042", "\"quoted\"")},
    {"TsiLikeTheNumbersButNotClosed", Recv("x\"\t1\t2\t0:00\t0:00 y"), "", true,
     false, Fields("fax000000042", "x\"?1?2?0:00?0:00 y")},
    {"ReasonWithQuoteAndTab", Recv("ID", "bad \"x\"\ty"), "", true, false,
     Fields("fax000000042", "ID", "bad \"x\"?")},
    // 8-bit bytes: a UTF-8 character is one "?", any other high byte one
    // each; control bytes never reach the record.
    {"TsiInUtf8", Recv("M\xc3\xbcller \xe2\x82\xac"), "", true, false,
     Fields("fax000000042", "M?ller ?")},
    {"TsiInLatin1", Recv("M\xfcller \xa4"), "", true, false,
     Fields("fax000000042", "M?ller ?")},
    {"TsiWithCutUtf8", Recv("ab\xe2\x82"), "", true, false,
     Fields("fax000000042", "ab??")},
    {"TsiWithControlBytes",
     Recv("a\x1a"
          "b\x7f"
          "c\x01"),
     "", true, false, Fields("fax000000042", "a?b?c?")},
    {"Utf8CountsAsOneTowardsTheWidth",
     Recv("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"),
     "", true, false, Fields("fax000000042", Text(20, '?'))},
    // Not of the log's format.
    {"Empty", "", "", false, true, {}},
    {"NoTab", "01/02/27 02:39 RECV", "", false, true, {}},
    {"BadDate", "1/2/27 02:39\tRECV\t1", "", false, true, {}},
    {"FourDigitYear", "01/02/2027 02:39\tCALL", "", false, true, {}},
    {"LowerCaseType", "01/02/27 02:39\trecv\t1", "", false, true, {}},
    {"RecvTooShort",
     "01/02/27 02:39\tRECV\t1\tttyS0\tq\t\"\"\tfax\t\"a\"",
     "",
     false,
     true,
     {}},
    {"RecvWithoutSenderFax",
     "01/02/27 02:39\tRECV\t1\tttyS0\tq\t\"\"\tjoe\t\"a\"\t\"b\"\t1\t1\t0:01\t"
     "0:01\t\"\"",
     "",
     false,
     true,
     {}},
    {"RecvTsiUnquoted",
     "01/02/27 02:39\tRECV\t1\tttyS0\tq\t\"\"\tfax\t\"a\"\tb\t1\t1\t0:01\t"
     "0:01\t\"\"",
     "",
     false,
     true,
     {}},
    {"RecvNumbersNotNumbers",
     "01/02/27 02:39\tRECV\t1\tttyS0\tq\t\"\"\tfax\t\"a\"\t\"b\"\tx\t1\t0:01\t"
     "0:01\t\"\"",
     "",
     false,
     true,
     {}},
    {"RecvReasonUnclosed",
     "01/02/27 02:39\tRECV\t1\tttyS0\tq\t\"\"\tfax\t\"a\"\t\"b\"\t1\t1\t0:01\t"
     "0:01\t\"oops",
     "",
     false,
     true,
     {}},
    // A malformed line of another modem is still malformed.
    {"MalformedOnAnotherModem",
     "01/02/27 02:39\tRECV\t1\tttyS1\tq\t\"\"\tfax\t\"a\"\tb\t1\t1\t0:01\t"
     "0:01\t\"\"",
     "ttyS0",
     false,
     true,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, HylafaxReceptionTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Names each test after its row instead of its index, so inserting a
                           // row does not rename the ones after it.
                           return info.param.name;
                         });

TEST(BuildHylafaxLogPathTest, IsTheLogOfTheSpool) {
  // kHylafaxLogName brings its own leading backslash, so the spool's own separators stay as given
  // and the two styles may meet in one path. Only text is compared; no file is opened.
  EXPECT_EQ(BuildHylafaxLogPath(""), "/var/spool/hylafax\\log\\xferfaxlog");
  EXPECT_EQ(BuildHylafaxLogPath("/srv/fax"), "/srv/fax\\log\\xferfaxlog");
  // One trailing separator is dropped before joining, giving the same path as without it; the next
  // check does the same with a backslash.
  EXPECT_EQ(BuildHylafaxLogPath("/srv/fax/"), "/srv/fax\\log\\xferfaxlog");
  EXPECT_EQ(BuildHylafaxLogPath("M:\\HYLAFAX\\"),
            "M:\\HYLAFAX\\log\\xferfaxlog");
}

}  // namespace
}  // namespace trovane
