/*
 * Runs LookUpEnvironment on a table of small environment blocks, one lookup and one comparison per
 * row. The rows share no state, so their order is free and a new rule needs only a new row. An
 * absent name and an empty value both expect empty text, as the result cannot tell them apart.
 */
#include "runtime/environment.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

// Rows fill the fields by position, so reordering these would silently swap texts such as `name`
// and `expected`.
struct LookUpCase {
  const char* what;
  std::vector<Text> entries;
  Text name;
  Text expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// LookUpCase.
void PrintTo(const LookUpCase& c, std::ostream* os) {
  *os << c.what;
}

class LookUpEnvironmentTest : public ::testing::TestWithParam<LookUpCase> {};

TEST_P(LookUpEnvironmentTest, FindsTheValue) {
  const LookUpCase& c = GetParam();
  // The suite sets no name generator, so test names end in a bare index; `what` tells which row
  // failed.
  EXPECT_EQ(LookUpEnvironment(c.entries, c.name), c.expected) << c.what;
}

// With the five-byte name BGFAX, "BGFAXDIR=C:\X" fails because byte 5 is "D", while a bare "BGFAX"
// is skipped by its size before byte 5 is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookUpEnvironmentTest,
    ::testing::Values(
        LookUpCase{
            "plain", {"PATH=C:\\DOS", "BGFAX=C:\\BGFAX"}, "BGFAX", "C:\\BGFAX"},
        LookUpCase{"absent", {"PATH=C:\\DOS"}, "BGFAX", ""},
        LookUpCase{"no environment at all", {}, "BGFAX", ""},
        LookUpCase{
            "lower-case name does not match", {"bgfax=C:\\X"}, "BGFAX", ""},
        LookUpCase{"mixed-case name does not match",
                   {"BgFax=C:\\X", "BGFAX=C:\\Y"},
                   "BGFAX",
                   "C:\\Y"},
        LookUpCase{"first of two entries counts",
                   {"BGFAX=C:\\ONE", "BGFAX=C:\\TWO"},
                   "BGFAX",
                   "C:\\ONE"},
        LookUpCase{"longer name with the same start does not match",
                   {"BGFAXDIR=C:\\X", "BGFAX=C:\\Y"},
                   "BGFAX",
                   "C:\\Y"},
        LookUpCase{"shorter name does not match", {"BGFA=C:\\X"}, "BGFAX", ""},
        LookUpCase{"name without = does not match",
                   {"BGFAX", "BGFAX=C:\\Y"},
                   "BGFAX",
                   "C:\\Y"},
        LookUpCase{"a space before = is part of the name",
                   {"BGFAX =C:\\X"},
                   "BGFAX",
                   ""},
        LookUpCase{"leading and trailing spaces of the value stay",
                   {"BGFAX= C:\\BG "},
                   "BGFAX",
                   " C:\\BG "},
        LookUpCase{"empty value", {"BGFAX="}, "BGFAX", ""},
        LookUpCase{"further = bytes belong to the value",
                   {"MCMAIL=A=B="},
                   "MCMAIL",
                   "A=B="},
        LookUpCase{"bytes of any value pass unchanged",
                   {Text("BGFAX=\x82\xff\x01", 9)},
                   "BGFAX",
                   Text("\x82\xff\x01", 3)},
        LookUpCase{"an empty entry ends the block",
                   {"PATH=X", "", "BGFAX=C:\\X"},
                   "BGFAX",
                   ""},
        LookUpCase{"the other variable",
                   {"BGFAX=C:\\B", "MCMAIL=D:\\M"},
                   "MCMAIL",
                   "D:\\M"}));

}  // namespace
}  // namespace trovane
