/*
 * Checks, byte by byte, the record that LastuserRecord builds from a LogFields and a year, then
 * what WriteLastuserRecord does with such a record during a run. The layout part is a table:
 * Cases() states the expected bytes as spans, and one parameterised test walks them from offset 0
 * to the record's end. The writer's tests run in an OutputWorld, whose fake system sets the date,
 * and read the result from the pending write buffer. Full() gives the fields of a 202-byte record,
 * and several cases change one field of it to show which bytes move.
 */
#include "lastuser/lastuser_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "lastuser/lastuser_file.h"
#include "runtime/open_file.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// Bytes expected at one offset of the record.
struct Span {
  size_t offset;
  Text bytes;
};

// One row of the layout table. The length is stated apart from the spans, so the test can hold
// both the record and the span table against it.
struct RecordCase {
  const char* name;
  LogFields fields;
  int year;
  // 192 bytes plus the lengths of Field7 and Field1: 192 + 5 + 5 = 202 for Full(), 192 + 3 + 5 =
  // 200 with a three-byte Field7. The slot texts don't count, since spaces fill each slot up.
  size_t length;
  // Together these cover the whole record, in order, so every byte is
  // checked against the layout.
  std::vector<Span> spans;
};

// Built from a count because a string literal would be taken to end at its first 00h.
Text Zeros(size_t n) {
  return Text(n, '\0');
}
Text Spaces(size_t n) {
  return Text(n, ' ');
}

// The texts all differ, so a field written in another's place shows up in the comparison.
LogFields Full() {
  LogFields f;
  f.Field33 = "333333333333";          // 12
  f.Field46 = "ABCDEFGHIJKLMNOPQRST";  // 20
  f.Field72 = "72727272";              // 8
  f.Field18 = "18181818";              // 8
  f.Field7 = "77777";                  // 5
  f.Field1 = "VWXYZ";                  // 5
  return f;
}

// The four slots of Full(), at offsets 14, 55, 96 and 137.
std::vector<Span> FullSlots() {
  // Each slot is 41 bytes: a length byte, the text, then spaces up to 40. The first runs 14 + 1 +
  // 20 + 20 = 55, where the next length byte stands. The order is Field46, Field72, Field18,
  // Field33.
  return {{14, "\x14"},          {15, "ABCDEFGHIJKLMNOPQRST"},
          {35, Spaces(20)},      {55, "\x08"},
          {56, "72727272"},      {64, Spaces(32)},
          {96, "\x08"},          {97, "18181818"},
          {105, Spaces(32)},     {137, "\x0C"},
          {138, "333333333333"}, {150, Spaces(28)}};
}

// Works on its own copy of `a`, so kHead stays as it is for the next case. Offsets are not
// adjusted: `b` must begin where `a` ends.
std::vector<Span> Join(std::vector<Span> a, const std::vector<Span>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 14 bytes ahead of the first slot, the same in every case.
const std::vector<Span> kHead = {{0, "\x13"}, {1, Zeros(13)}};

std::vector<RecordCase> Cases() {
  std::vector<RecordCase> cases;

  // Behind the slots, Field7 fills 179 to 183, six 00h bytes lead to 190, and Field1 fills 191 to
  // 195. The year and two spaces then end the record at 196 + 4 + 2 = 202.
  cases.push_back({"AllFull", Full(), 1999, 202,
                   Join(Join(kHead, FullSlots()), {{178, "\x05"},
                                                   {179, "77777"},
                                                   {184, Zeros(6)},
                                                   {190, "\x0B"},
                                                   {191, "VWXYZ"},
                                                   {196, "1999"},
                                                   {200, "  "}})});

  LogFields empty_slot = Full();
  empty_slot.Field72 = "";
  std::vector<Span> slots = FullSlots();
  // An empty text still has its slot: length byte 00h, then 40 spaces.
  slots[3] = {55, Text(1, '\0')};
  slots[4] = {56, Spaces(40)};
  // Element 5 was the padding at 64. The 40 spaces from 56 now reach 96 by themselves, and a span
  // left at 64 would break the unbroken order the test asks for.
  slots.erase(slots.begin() + 5);
  cases.push_back({"EmptySlot", empty_slot, 2026, 202,
                   Join(Join(kHead, slots), {{178, "\x05"},
                                             {179, "77777"},
                                             {184, Zeros(6)},
                                             {190, "\x0B"},
                                             {191, "VWXYZ"},
                                             {196, "2026"},
                                             {200, "  "}})});

  LogFields short7 = Full();
  // The 05h at 178 stays although the text has three bytes, so it is a constant and not a length.
  // Everything after the text moves up by two: the 00h bytes start at 182 instead of 184.
  short7.Field7 = "123";
  cases.push_back({"ThreeByteField7", short7, 2026, 200,
                   Join(Join(kHead, FullSlots()), {{178, "\x05"},
                                                   {179, "123"},
                                                   {182, Zeros(6)},
                                                   {188, "\x0B"},
                                                   {189, "VWXYZ"},
                                                   {194, "2026"},
                                                   {198, "  "}})});

  LogFields no1 = Full();
  // With no Field1 the 0Bh is still written, and the year follows it directly at 191.
  no1.Field1 = "";
  cases.push_back({"EmptyField1", no1, 2026, 197,
                   Join(Join(kHead, FullSlots()), {{178, "\x05"},
                                                   {179, "77777"},
                                                   {184, Zeros(6)},
                                                   {190, "\x0B"},
                                                   {191, "2026"},
                                                   {195, "  "}})});

  // The shortest record: both variable fields are empty, which leaves the 192 bytes every record
  // has.
  LogFields none;
  cases.push_back({"AllEmpty", none, 1980, 192,
                   Join(kHead, {{14, Zeros(1)},
                                {15, Spaces(40)},
                                {55, Zeros(1)},
                                {56, Spaces(40)},
                                {96, Zeros(1)},
                                {97, Spaces(40)},
                                {137, Zeros(1)},
                                {138, Spaces(40)},
                                {178, "\x05"},
                                {179, Zeros(6)},
                                {185, "\x0B"},
                                {186, "1980"},
                                {190, "  "}})});

  // Line-drawing and accented characters of code page 437, and bytes that
  // mean something to a terminal or to DOS text files, pass unchanged.
  LogFields high;
  high.Field46 = "\x80\x81\xB3\xC4\xDB\xFF";
  high.Field72 = "\x0D\x0A\x09";
  high.Field18 = "Ab c";
  // The explicit length keeps the leading 00h, so the slot's length byte must be 2 and both bytes
  // must arrive.
  high.Field33 = Text("\0x", 2);
  high.Field7 = "\xE1\x9B";
  high.Field1 = "\xFE";
  cases.push_back({"HighAndControlBytes", high, 2099, 195,
                   Join(kHead, {{14, "\x06"},
                                {15, "\x80\x81\xB3\xC4\xDB\xFF"},
                                {21, Spaces(34)},
                                {55, "\x03"},
                                {56, "\x0D\x0A\x09"},
                                {59, Spaces(37)},
                                {96, "\x04"},
                                {97, "Ab c"},
                                {101, Spaces(36)},
                                {137, "\x02"},
                                {138, Text("\0x", 2)},
                                {140, Spaces(38)},
                                {178, "\x05"},
                                {179, "\xE1\x9B"},
                                {181, Zeros(6)},
                                {187, "\x0B"},
                                {188, "\xFE"},
                                {189, "2099"},
                                {193, "  "}})});
  return cases;
}

class LastuserRecordLayout : public ::testing::TestWithParam<RecordCase> {};

TEST_P(LastuserRecordLayout, MatchesTheTableByteForByte) {
  const RecordCase& c = GetParam();
  Text record = LastuserRecord(c.fields, c.year);
  // Stops the test on a wrong length, since a substr below that starts past the end of a short
  // record would throw.
  ASSERT_EQ(record.size(), c.length);
  size_t covered = 0;
  for (const Span& span : c.spans) {
    // `covered` is the end of the spans checked so far. A gap or overlap in the table stops the
    // test here, so no byte can go unchecked unnoticed.
    ASSERT_EQ(span.offset, covered) << "the spans must follow one another";
    EXPECT_EQ(record.substr(span.offset, span.bytes.size()), span.bytes)
        << "at offset " << span.offset;
    covered += span.bytes.size();
  }
  EXPECT_EQ(covered, c.length);
  // Nothing in a record can end a DOS text file early.
  EXPECT_EQ(record.find('\x1A'), Text::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastuserRecordLayout,
                         ::testing::ValuesIn(Cases()), [](const auto& info) {
                           // The name becomes part of the test's name, so each case needs its own,
                           // made of letters and digits.
                           return std::string(info.param.name);
                         });

TEST(LastuserRecord, Field1AndYearStandSideBySideBeforeTwoSpaces) {
  Text record = LastuserRecord(Full(), 1999);
  // The last 11 bytes are five of Field1, four of the year and two spaces, with no separator
  // between date and year.
  EXPECT_EQ(record.substr(record.size() - 11), "VWXYZ1999  ");
}

TEST(LastuserRecord, YearHasFourDigits) {
  // Year 999 is padded to "0999" and 12026 keeps its last four digits. Any other width would
  // change the record's length and move its end.
  struct {
    int year;
    Text digits;
  } cases[] = {{1980, "1980"},
               {2000, "2000"},
               {2099, "2099"},
               {999, "0999"},
               {12026, "2026"}};
  for (const auto& c : cases) {
    Text record = LastuserRecord(LogFields{}, c.year);
    ASSERT_EQ(record.size(), 192u) << c.year;
    // With Field7 and Field1 empty the year starts at 178 + 1 + 6 + 1 = 186.
    EXPECT_EQ(record.substr(186, 4), c.digits) << c.year;
  }
}

// An empty Lastuser file open for the record's output, as the run's.
struct OutputWorld {
  OutputWorld() {
    fake.disk.AddFile(kFile, "");
    Handle handle = -1;
    // Kept in a flag for the test to assert on, because a fatal assertion can't be used in a
    // constructor.
    opened =
        fake.disk.Open(kFile, Access::kReadWrite, Sharing::kDenyWrite, &handle)
            .ok();
    files.lastuser.Take(handle);
    files.lastuser.output = true;
    // Drops the entries made by the set-up, so whatever the log holds later comes from the writer.
    fake.disk.log.clear();
  }
  static constexpr const char* kFile = "C:\\MCMAIL1.INH";
  // Members are constructed in the order declared: the console needs the platform, and the runtime
  // needs the platform, the console and the files.
  FakePlatform fake;
  Console console{fake.platform};
  OpenFiles files;
  Runtime runtime{fake.platform, console, files};
  bool opened = false;
};

// The writer puts the record into the file's write buffer and nothing on the
// disk, with the year as it is when the record is written.
TEST(WriteLastuserRecord, FillsTheBufferOnlyWithTodaysYear) {
  OutputWorld world;
  ASSERT_TRUE(world.opened);
  FakePlatform& fake = world.fake;
  OpenFiles& files = world.files;
  Runtime& runtime = world.runtime;

  // Set before the call, since the writer takes the year from the system and not from the caller.
  fake.system.year = 1999;
  WriteLastuserRecord(runtime, Full());

  Text pending(files.buffers.pending.view());
  ASSERT_EQ(pending.size(), 202u);
  EXPECT_EQ(pending.substr(191), "VWXYZ1999  ");
  EXPECT_EQ(pending, LastuserRecord(Full(), 1999));
  EXPECT_TRUE(fake.disk.log.empty());
  EXPECT_EQ(fake.disk.files["C:\\MCMAIL1.INH"], "");
}

// The year is the fax's, by today's date: a December fax written on 2
// January keeps the old year; a Field1 that is no date keeps today's.
TEST(WriteLastuserRecord, TheYearIsTheFaxsByTodaysDate) {
  // Today is in 2027, and the expected year is that of the latest such date not after today. On 2
  // January, 01-02 is today and gets 2027, while 01-03 is still to come and gets 2026. 02-29 goes
  // back to 2024, because 2026 has no such day. "12-3x" is no date and takes 2027.
  const struct {
    Text field1;
    int month, day;
    Text end;
  } cases[] = {
      {"12-21", 1, 2, "12-212026  "}, {"01-02", 1, 2, "01-022027  "},
      {"01-03", 1, 2, "01-032026  "}, {"02-29", 1, 2, "02-292024  "},
      {"12-3x", 1, 2, "12-3x2027  "}, {"12-21", 12, 21, "12-212027  "},
  };
  for (const auto& c : cases) {
    // A new world for each case, so the pending buffer holds this one record and nothing before
    // it.
    OutputWorld world;
    ASSERT_TRUE(world.opened);
    FakePlatform& fake = world.fake;
    OpenFiles& files = world.files;
    Runtime& runtime = world.runtime;
    fake.system.year = 2027;
    fake.system.month = c.month;
    fake.system.day = c.day;
    LogFields fields = Full();
    fields.Field1 = c.field1;
    WriteLastuserRecord(runtime, fields);
    const Text pending(files.buffers.pending.view());
    ASSERT_EQ(pending.size(), 202u) << c.field1;
    // Every Field1 here has five bytes, as does Field7, so Field1 starts at 191 in each case.
    EXPECT_EQ(pending.substr(191), c.end)
        << c.field1 << " on " << c.month << "-" << c.day;
  }
}

}  // namespace
}  // namespace trovane
