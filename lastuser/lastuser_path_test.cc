#include "lastuser/lastuser_path.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

struct PathCase {
  const char* name;
  Text mcmail;
  Text designator;
  Text expected;
};

class BuildLastuserPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(BuildLastuserPathTest, JoinsTheFourPieces) {
  const PathCase& c = GetParam();
  EXPECT_EQ(BuildLastuserPath(c.mcmail, c.designator), c.expected);
}

// The name the program adds begins right after the variable's value (less
// the one trailing separator that is dropped), whatever the value and the
// task's byte hold.
TEST_P(BuildLastuserPathTest, TheAddedNameStartsAfterTheValue) {
  const PathCase& c = GetParam();
  const size_t added = Text("\\Mcmail").size() +
                       (c.designator.empty() ? 0 : 1) + Text(".Inh").size();
  EXPECT_EQ(LastuserNameStart(BuildLastuserPath(c.mcmail, c.designator)),
            c.expected.size() - added);
}

TEST(LastuserNameStart, NoneInAnotherPath) {
  EXPECT_EQ(LastuserNameStart("C:\\BBS\\MCMAIL1.INH"), Text::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildLastuserPathTest,
    ::testing::Values(
        PathCase{"TwoDigits", "C:\\BBS", "01", "C:\\BBS\\Mcmail1.Inh"},
        PathCase{"OnlyLastDigit", "C:\\BBS", "12", "C:\\BBS\\Mcmail2.Inh"},
        PathCase{"OneDigit", "C:\\BBS", "5", "C:\\BBS\\Mcmail5.Inh"},
        PathCase{"Letters", "C:\\BBS", "AB", "C:\\BBS\\McmailB.Inh"},
        PathCase{"TrailingSpace", "C:\\BBS", "7  ", "C:\\BBS\\Mcmail .Inh"},
        PathCase{"SpaceInside", "C:\\BBS", "1 2", "C:\\BBS\\Mcmail2.Inh"},
        PathCase{"Dot", "C:\\BBS", "1.", "C:\\BBS\\Mcmail..Inh"},
        PathCase{"Tab", "X", "\t", "X\\Mcmail\t.Inh"},
        PathCase{"HighByte", "X", "1\x82", "X\\Mcmail\x82.Inh"},
        PathCase{"McmailAbsent", "", "01", "\\Mcmail1.Inh"},
        PathCase{"DriveAlone", "C:", "01", "C:\\Mcmail1.Inh"},
        // One separator at the end, as a shell's completion leaves it,
        // is dropped; a second one stays and names an empty component.
        PathCase{"TrailingBackslash", "C:\\BBS\\", "01",
                 "C:\\BBS\\Mcmail1.Inh"},
        PathCase{"TrailingSlash", "/bbs/mcmail/", "01",
                 "/bbs/mcmail\\Mcmail1.Inh"},
        PathCase{"RootWithBackslash", "C:\\", "01", "C:\\Mcmail1.Inh"},
        PathCase{"RootAlone", "\\", "01", "\\Mcmail1.Inh"},
        PathCase{"TwoTrailingBackslashes", "C:\\BBS\\\\", "01",
                 "C:\\BBS\\\\Mcmail1.Inh"},
        PathCase{"Relative", "bbs", "3", "bbs\\Mcmail3.Inh"},
        PathCase{"ValueKeptAsItIs", "c:\\Bbs Dir", "9",
                 "c:\\Bbs Dir\\Mcmail9.Inh"},
        PathCase{"McmailInTheValue", "C:\\Mcmail", "\\",
                 "C:\\Mcmail\\Mcmail\\.Inh"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane
