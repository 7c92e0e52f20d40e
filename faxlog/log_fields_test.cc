#include "faxlog/log_fields.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

// A line whose column c holds the byte 20h + c ('!' in column 1, 'A' in
// column 33, 'h' in column 72), so every cut shows which columns it took.
Text Ruler(size_t length) {
  Text line;
  for (size_t column = 1; column <= length; ++column) {
    line += char(0x20 + column);
  }
  return line;
}

// What each field holds when the line covers all of its columns.
const LogFields kFull{"ABCDEFGHIJKL", "NOPQRSTUVWXYZ[\\]^_`a",
                      "hijklmno",     "23456789",
                      "!\"#$%",       "'()*+"};

struct CutCase {
  size_t length;
  LogFields expected;
};

void PrintTo(const CutCase& c, std::ostream* os) {
  *os << "line of " << c.length << " bytes";
}

class ExtractLogFieldsTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(ExtractLogFieldsTest, CutsAtFixedColumns) {
  const CutCase& c = GetParam();
  LogFields got = ExtractLogFields(Ruler(c.length));
  EXPECT_EQ(got.Field33, c.expected.Field33) << "length " << c.length;
  EXPECT_EQ(got.Field46, c.expected.Field46) << "length " << c.length;
  EXPECT_EQ(got.Field72, c.expected.Field72) << "length " << c.length;
  EXPECT_EQ(got.Field18, c.expected.Field18) << "length " << c.length;
  EXPECT_EQ(got.Field1, c.expected.Field1) << "length " << c.length;
  EXPECT_EQ(got.Field7, c.expected.Field7) << "length " << c.length;
}

LogFields With(LogFields fields, Text LogFields::*member, Text value) {
  fields.*member = std::move(value);
  return fields;
}

LogFields UpTo(size_t length) {
  // Only the fields that start within `length` columns are set, each to
  // its full cut; the cases adjust the one the line ends in.
  LogFields f;
  if (length >= 1) f.Field1 = kFull.Field1;
  if (length >= 7) f.Field7 = kFull.Field7;
  if (length >= 18) f.Field18 = kFull.Field18;
  if (length >= 33) f.Field33 = kFull.Field33;
  if (length >= 46) f.Field46 = kFull.Field46;
  if (length >= 72) f.Field72 = kFull.Field72;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    ByLineLength, ExtractLogFieldsTest,
    ::testing::Values(CutCase{0, LogFields{}},
                      CutCase{3, With(LogFields{}, &LogFields::Field1, "!\"#")},
                      CutCase{5, UpTo(5)},
                      // Column 6 belongs to no field.
                      CutCase{6, UpTo(6)},
                      CutCase{7, With(UpTo(7), &LogFields::Field7, "'")},
                      CutCase{9, With(UpTo(9), &LogFields::Field7, "'()")},
                      CutCase{11, UpTo(11)}, CutCase{17, UpTo(17)},
                      CutCase{18, With(UpTo(18), &LogFields::Field18, "2")},
                      CutCase{25, UpTo(25)}, CutCase{32, UpTo(32)},
                      CutCase{33, With(UpTo(33), &LogFields::Field33, "A")},
                      CutCase{40,
                              With(UpTo(40), &LogFields::Field33, "ABCDEFGH")},
                      CutCase{45, UpTo(45)},
                      CutCase{46, With(UpTo(46), &LogFields::Field46, "N")},
                      CutCase{65, UpTo(65)}, CutCase{71, UpTo(71)},
                      CutCase{72, With(UpTo(72), &LogFields::Field72, "h")},
                      CutCase{75, With(UpTo(75), &LogFields::Field72, "hijk")},
                      CutCase{79, kFull},
                      // Bytes from column 80 on change nothing.
                      CutCase{94, kFull}));

struct CleanCase {
  Text field;
  Text expected;
};

void PrintTo(const CleanCase& c, std::ostream* os) {
  *os << "[" << c.field << "]";
}

class CleanLogFieldTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanLogFieldTest, DropsAtMostThreeLeadingSpaces) {
  EXPECT_EQ(CleanLogField(GetParam().field), GetParam().expected)
      << "field [" << GetParam().field << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanLogFieldTest,
    ::testing::Values(CleanCase{"", ""}, CleanCase{"A", "A"},
                      CleanCase{" A", "A"}, CleanCase{"  A", "A"},
                      CleanCase{"   A", "A"}, CleanCase{"    A", " A"},
                      CleanCase{"      A", "   A"}, CleanCase{" ", ""},
                      CleanCase{"   ", ""}, CleanCase{"    ", " "},
                      CleanCase{" A B ", "A B "}, CleanCase{"A  ", "A  "},
                      CleanCase{"\tA", "\tA"}, CleanCase{"\nA", "\nA"},
                      CleanCase{" \tA", "\tA"},
                      CleanCase{Text(" \0A", 3), Text("\0A", 2)},
                      CleanCase{"\xff A", "\xff A"}));

// Builds an 80-column line with texts placed at given columns.
Text Place(std::initializer_list<std::pair<size_t, Text>> pieces) {
  Text line(80, ' ');
  for (const auto& [column, text] : pieces) {
    line.replace(column - 1, text.size(), text);
  }
  return line;
}

TEST(ExtractLogFieldsTest, CleansEachFieldOnItsOwn) {
  Text line = Place({{1, "12-21"},
                     {7, "14:05"},
                     {18, "   3"},
                     {33, "    FAX1.FAX"},
                     {46, "  +1 555 0100"},
                     {72, "\tOK"}});
  LogFields got = ExtractLogFields(line);
  EXPECT_EQ(got.Field1, "12-21");
  EXPECT_EQ(got.Field7, "14:05");
  // Cut "   3    ": three spaces go, the trailing ones stay.
  EXPECT_EQ(got.Field18, "3    ");
  // Four leading spaces: one stays.
  EXPECT_EQ(got.Field33, " FAX1.FAX");
  EXPECT_EQ(got.Field46, "+1 555 0100       ");
  EXPECT_EQ(got.Field72, "\tOK     ");
}

TEST(ExtractLogFieldsTest, FieldOfSpacesOnly) {
  // Columns 72-79 all spaces: eight spaces, three removed.
  LogFields got = ExtractLogFields(Place({}));
  EXPECT_EQ(got.Field72, "     ");
  EXPECT_EQ(got.Field1, "  ");
  EXPECT_EQ(got.Field7, "  ");
}

}  // namespace
}  // namespace trovane
