/*
 * Checks the line parser against a table of sample lines, and the path builder with a few direct
 * calls. Each row of the table holds a line, the expected result and malformed flag, and the
 * expected fields, and one parameterized test body runs for each row. Fax builds the line and
 * Fields the expected values from matching defaults, so a row spells out only what it is about. A
 * change to the stamp or pid in one of the two needs the same change in the other.
 */
#include "faxlog/mgetty_log.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

// The line mgetty 1.2.1 (built with Class 1) wrote for a fax sent by efax
// over two iaxmodems.
const Text kFax121 =
    "01/02 02:44:00 ##### fax dev=ttyFMB, pid=28541, caller='12125550147', "
    "name='Spike Sender', id='+1 212 555 0147', +FHNG=000, pages=1/0, "
    "time=00:00:21";

// A line of the current shape with the given ID, caller name and code.
Text Fax(const Text& id, const Text& name = "Joe", const Text& code = "000") {
  // The arguments go in raw, without escaping, so a row can put quotes, commas or even field names
  // inside a value. The stamp and pid here are what Fields expects by default: 23:59:58 and 4711
  // give 235958.4711.
  return "12/31 23:59:58 ##### fax dev=ttyS0, pid=4711, caller='5550100', "
         "name='" +
         name + "', id='" + id + "', +FHNG=" + code +
         ", pages=2/0, time=00:01:05";
}

struct Case {
  const char* name;
  Text line;
  bool reception;
  bool malformed;
  // Compared only when reception is true; the other rows leave it empty.
  LogFields fields;  // Field33, Field46, Field72, Field18, Field1, Field7
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Case. A failure then shows the row's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class MgettyReceptionTest : public ::testing::TestWithParam<Case> {};

TEST_P(MgettyReceptionTest, GivesTheSixFieldsOfAReception) {
  const Case& c = GetParam();
  // The fields start with a value no row expects, so one the parser forgot to set would show. This
  // matters most for Field18, which has to be cleared: starting empty, it would pass without being
  // touched.
  LogFields got{"x", "x", "x", "x", "x", "x"};
  // Starts as the opposite of the expected flag, so the check below fails unless the parser writes
  // it on every path.
  bool malformed = !c.malformed;
  EXPECT_EQ(MgettyReception(c.line, &got, &malformed), c.reception);
  EXPECT_EQ(malformed, c.malformed);
  if (!c.reception) return;
  EXPECT_EQ(got.Field1, c.fields.Field1);
  EXPECT_EQ(got.Field7, c.fields.Field7);
  EXPECT_EQ(got.Field18, c.fields.Field18);
  EXPECT_EQ(got.Field33, c.fields.Field33);
  EXPECT_EQ(got.Field46, c.fields.Field46);
  EXPECT_EQ(got.Field72, c.fields.Field72);
}

// The parameters are ordered by how often rows change them, not as in LogFields: the ID comes
// first and has no default, and the date and time come last.
LogFields Fields(Text id, Text notes = "Finished", Text name = "235958.4711",
                 Text date = "12-31", Text time = "23:59") {
  // LogFields is filled by position here, so reordering its members would silently move the
  // values, as they are all texts. The empty fourth value is Field18.
  return LogFields{name, id, notes, "", date, time};
}

// The table copies kFax121 while it is initialized, so it must stay below that constant in this
// file. Some expected IDs follow from PrintableField: the two bytes of the u umlaut in UTF-8 and
// the three of the euro sign become one question mark each, giving M?ller ?, while the lone
// Latin-1 byte also becomes one. A tab is replaced rather than dropped, and 24 digits are cut to
// 20.
const Case kCases[] = {
    {"Verbatim", kFax121, true, false,
     Fields("+1 212 555 0147", "Finished", "024400.28541", "01-02", "02:44")},
    // Older versions: caller=none unquoted, no name, pages=N.
    {"OlderFormat",
     "06/15 09:05:12 ##### fax dev=ttyS1, pid=312, caller=none, "
     "id='  +49 30 555 ', +FHNG=000, pages=3, time=00:02:10",
     true, false,
     Fields("+49 30 555", "Finished", "090512.312", "06-15", "09:05")},
    {"OlderWithCallerAndName",
     "06/15 09:05:12 ##### fax dev=ttyS1, pid=312, caller='555', name='X', "
     "id='ID', +FHNG=000, pages=3, time=00:02:10",
     true, false, Fields("ID", "Finished", "090512.312", "06-15", "09:05")},
    {"LongPidKeepsItsLastFive",
     "06/15 09:05:12 ##### fax dev=ttyS1, pid=4194301, caller=none, "
     "id='ID', +FHNG=000, pages=3, time=00:02:10",
     true, false, Fields("ID", "Finished", "090512.94301", "06-15", "09:05")},
    {"FailedReception", Fax("+1 555 0123", "Joe", "100"), true, false,
     Fields("+1 555 0123", "FHNG 100")},
    {"FailedClassOneCode", Fax("+1 555 0123", "Joe", "70"), true, false,
     Fields("+1 555 0123", "FHNG 70")},
    {"EmptyId", Fax(""), true, false, Fields("")},
    {"IdCutTo20", Fax("123456789012345678901234"), true, false,
     Fields("12345678901234567890")},
    // Quoted values are written raw.
    {"IdWithQuotes", Fax("it's 'me'"), true, false, Fields("it's 'me'")},
    {"IdWithTheHangupText", Fax("a', +FHNG=000, b"), true, false,
     Fields("a', +FHNG=000, b")},
    {"IdWithTab", Fax("a\tb"), true, false, Fields("a?b")},
    {"NameWithQuoteAndComma", Fax("ID", "O'Neil, Pat"), true, false,
     Fields("ID")},
    // Ambiguous: the name ends at the first "', id='".
    {"NameWithIdTextEndsAtItsFirst", Fax("ID", "x', id='y"), true, false,
     Fields("y', id='ID")},
    {"IdInUtf8", Fax("M\xc3\xbcller \xe2\x82\xac"), true, false,
     Fields("M?ller ?")},
    {"IdInLatin1", Fax("M\xfcller"), true, false, Fields("M?ller")},
    {"IdWithControlBytes",
     Fax("a\x1a"
         "b\x7f"),
     true, false, Fields("a?b?")},
    {"TrailingCarriageReturn", kFax121 + "\r", true, false,
     Fields("+1 212 555 0147", "Finished", "024400.28541", "01-02", "02:44")},
    // mgetty's other lines.
    {"DataCall",
     "01/02 02:50:00 ##### data dev=ttyFMB, pid=28541, caller='555', "
     "name='', conn='CONNECT 33600', user='joe'",
     false,
     false,
     {}},
    {"FailedCall",
     "01/02 02:50:00 ##### failed in mgetty_state_machine",
     false,
     false,
     {}},
    {"DebugLine",
     "01/02 02:43:52 yMB  mgetty: interim release 1.2.1",
     false,
     false,
     {}},
    {"FaxOtherThanAudit",
     "01/02 02:43:52 yMB  fax dev=ttyFMB, pid=1",
     false,
     false,
     {}},
    {"Separator", "--", false, false, {}},
    {"Empty", "", false, false, {}},
    // Not of the log's format.
    {"NoStamp", "mgetty: starting", false, true, {}},
    {"ShortStamp", "1/2 02:44:00 ##### fax dev=ttyS0", false, true, {}},
    {"NoSpaceAfterStamp", "01/02 02:44:00#####", false, true, {}},
    {"FaxWithoutPid",
     "01/02 02:44:00 ##### fax dev=ttyS0, caller=none, id='a', +FHNG=000, "
     "pages=1, time=00:00:01",
     false,
     true,
     {}},
    {"FaxPidNotDigits",
     "01/02 02:44:00 ##### fax dev=ttyS0, pid=12a, caller=none, id='a', "
     "+FHNG=000, pages=1, time=00:00:01",
     false,
     true,
     {}},
    {"FaxIdUnclosed",
     "01/02 02:44:00 ##### fax dev=ttyS0, pid=12, caller=none, id='a, "
     "+FHNG=000, pages=1, time=00:00:01",
     false,
     true,
     {}},
    {"FaxCodeNotDigits",
     "01/02 02:44:00 ##### fax dev=ttyS0, pid=12, caller=none, id='a', "
     "+FHNG=ok, pages=1, time=00:00:01",
     false,
     true,
     {}},
    {"FaxNoTime",
     "01/02 02:44:00 ##### fax dev=ttyS0, pid=12, caller=none, id='a', "
     "+FHNG=000, pages=1",
     false,
     true,
     {}},
    {"FaxPagesNotDigits",
     "01/02 02:44:00 ##### fax dev=ttyS0, pid=12, caller=none, id='a', "
     "+FHNG=000, pages=1/x, time=00:00:01",
     false,
     true,
     {}},
    {"FaxCut",
     "01/02 02:44:00 ##### fax dev=ttyS0, pid=12, caller='5",
     false,
     true,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, MgettyReceptionTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The name becomes part of the test's name, so each row needs a unique
                           // one made of letters, digits or underscores.
                           return info.param.name;
                         });

TEST(BuildMgettyLogPathTest, IsTheModemsLogInTheFolder) {
  EXPECT_EQ(BuildMgettyLogPath("", ""), "/var/log/mgetty\\mg_ttyS0.log");
  EXPECT_EQ(BuildMgettyLogPath("", "ttyACM0"),
            "/var/log/mgetty\\mg_ttyACM0.log");
  // Both inputs are trimmed here: the folder loses its trailing slash and the device its /dev/
  // prefix. The join is a backslash even after a folder written with slashes.
  EXPECT_EQ(BuildMgettyLogPath("/tmp/l/", "/dev/ttyS1"),
            "/tmp/l\\mg_ttyS1.log");
}

}  // namespace
}  // namespace trovane
