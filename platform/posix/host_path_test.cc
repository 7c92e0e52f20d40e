#include "platform/posix/host_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/temp_tree.h"

namespace trovane::posix {
namespace {

// ChooseCaseVariant on its own: which spelling stands for a DOS name.
struct VariantCase {
  const char* what;
  std::vector<std::string> entries;
  std::string expected;
};

void PrintTo(const VariantCase& c, std::ostream* os) {
  *os << c.what;
}

class ChooseCaseVariantTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(ChooseCaseVariantTest, Chooses) {
  EXPECT_EQ(ChooseCaseVariant("FAXIN.LOG", GetParam().entries),
            GetParam().expected)
      << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseCaseVariantTest,
    ::testing::Values(
        VariantCase{"none", {}, ""},
        VariantCase{"only other names", {"FAXOUT.LOG", "FAXIN.LO"}, ""},
        VariantCase{"exact", {"faxin.log", "FAXIN.LOG"}, "FAXIN.LOG"},
        // Twins none of which is spelled as given: none is taken.
        VariantCase{"lower case twins", {"Faxin.Log", "faxin.log"}, ""},
        VariantCase{"mixed twins", {"faXin.log", "Faxin.Log", "FAxin.log"}, ""},
        VariantCase{"exact among twins",
                    {"faXin.log", "FAXIN.LOG", "FAxin.log"},
                    "FAXIN.LOG"},
        VariantCase{"one mixed", {"FaxIn.Log"}, "FaxIn.Log"}));

// Resolution in a real directory tree.
class ResolveTest : public ::testing::Test {
 protected:
  testing::TempTree tree_;
};

TEST_F(ResolveTest, ExactNames) {
  tree_.MakeFile("BGFAX/FAXIN.LOG");
  HostPath got = ResolveExisting(tree_.Dos("BGFAX\\FAXIN.LOG"));
  ASSERT_TRUE(got.error.ok());
  EXPECT_EQ(got.path, tree_.Host("BGFAX/FAXIN.LOG"));
}

TEST_F(ResolveTest, CaseVariantsOfEveryComponent) {
  tree_.MakeFile("bgfax/Fax/faxin.log");
  HostPath got = ResolveExisting(tree_.Dos("BGFAX\\FAX\\FAXIN.LOG"));
  ASSERT_TRUE(got.error.ok());
  EXPECT_EQ(got.path, tree_.Host("bgfax/Fax/faxin.log"));
}

// Entries that differ only in case, none spelled as given: which one was
// meant cannot be told, and the name is refused.
TEST_F(ResolveTest, SeveralVariants) {
  tree_.MakeFile("d/Faxin.Log");
  tree_.MakeFile("d/faxin.log");
  tree_.MakeFile("d/FAxin.log");
  EXPECT_EQ(int(ResolveExisting(tree_.Dos("D\\FAXIN.LOG")).error.code), 0x02);
  tree_.MakeFile("d/FAXIN.LOG");
  EXPECT_EQ(ResolveExisting(tree_.Dos("D\\FAXIN.LOG")).path,
            tree_.Host("d/FAXIN.LOG"));
  tree_.MakeFile("e/Faxin.Log");
  tree_.MakeFile("e/FAxin.log");
  EXPECT_EQ(int(ResolveExisting(tree_.Dos("E\\FAXIN.LOG")).error.code), 0x02);
  // A directory among twins is a path not found.
  tree_.MakeFile("bgfax/FAXIN.LOG");
  tree_.MakeFile("Bgfax/FAXIN.LOG");
  EXPECT_EQ(int(ResolveExisting(tree_.Dos("BGFAX\\FAXIN.LOG")).error.code),
            0x03);
  EXPECT_EQ(int(ResolveNew(tree_.Dos("BGFAX\\NEW.LOG")).error.code), 0x03);
}

// The DOS spelling of a host path below the tree, with its case kept: the
// path as a variable spells it before preparation upper-cases it.
std::string Spelled(const testing::TempTree& tree, const std::string& rel) {
  std::string dos = "C:" + tree.Host(rel);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// Each component as the variable spells it first, then as the DOS name:
// a twin MCMAIL beside the real mcmail does not take the records.
TEST_F(ResolveTest, SpelledAsGivenFirstThenTheDosName) {
  tree_.MakeFile("bbs/mcmail/MCMAIL1.INH", "real");
  tree_.MakeFile("bbs/MCMAIL/MCMAIL1.INH", "twin");
  tree_.MakeFile("BBS/MCMAIL/MCMAIL1.INH", "upper");
  const std::string dos = tree_.Dos("BBS\\MCMAIL\\MCMAIL1.INH");
  EXPECT_EQ(ResolveExisting(dos, Spelled(tree_, "bbs/mcmail/MCMAIL1.INH")).path,
            tree_.Host("bbs/mcmail/MCMAIL1.INH"));
  EXPECT_EQ(ResolveExisting(dos, Spelled(tree_, "bbs/MCMAIL/MCMAIL1.INH")).path,
            tree_.Host("bbs/MCMAIL/MCMAIL1.INH"));
  // Spelled in a case of its own, found nowhere: bbs and BBS are twins of
  // Bbs, and the upper-case one is not taken for it.
  EXPECT_EQ(int(ResolveExisting(dos, Spelled(tree_, "Bbs/Mcmail/Mcmail1.Inh"))
                    .error.code),
            0x03);
  // Without a spelling (or one of another path): the DOS name.
  EXPECT_EQ(ResolveExisting(dos).path, tree_.Host("BBS/MCMAIL/MCMAIL1.INH"));
  EXPECT_EQ(ResolveExisting(dos, "C:\\OTHER").path,
            tree_.Host("BBS/MCMAIL/MCMAIL1.INH"));
  // A new file goes under the DOS name, in the directory spelled.
  EXPECT_EQ(ResolveNew(tree_.Dos("BBS\\MCMAIL\\MCMAIL2.INH"),
                       Spelled(tree_, "bbs/mcmail/Mcmail2.Inh"))
                .path,
            tree_.Host("bbs/mcmail/MCMAIL2.INH"));
}

// A component not found as spelled: the one entry equal to it ignoring
// case stands for it, the upper-case DOS name no more than any other.
struct SpellingCase {
  const char* what;
  std::vector<std::string> files;  // below the tree
  std::string spelled;             // the path as the variable spells it
  std::string found;               // below the tree; empty: refused
  uint8_t code = 0;                // the refusal's code
};

void PrintTo(const SpellingCase& c, std::ostream* os) {
  *os << c.what;
}

class SpellingTest : public ::testing::TestWithParam<SpellingCase> {
 protected:
  testing::TempTree tree_;
};

TEST_P(SpellingTest, FindsTheEntryThatStandsForIt) {
  const SpellingCase& c = GetParam();
  for (const std::string& file : c.files) tree_.MakeFile(file);
  std::string dos = c.spelled;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  HostPath got = ResolveExisting(tree_.Dos(dos), Spelled(tree_, c.spelled));
  if (c.found.empty()) {
    EXPECT_EQ(int(got.error.code), int(c.code)) << got.path;
  } else {
    ASSERT_TRUE(got.error.ok()) << int(got.error.code);
    EXPECT_EQ(got.path, tree_.Host(c.found));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpellingTest,
    ::testing::Values(SpellingCase{"upper-case twin beside another",
                                   {"bgfax/FAXIN.LOG", "BGFAX/FAXIN.LOG"},
                                   "Bgfax/FAXIN.LOG",
                                   "",
                                   0x03},
                      SpellingCase{"upper-case alone",
                                   {"BGFAX/FAXIN.LOG"},
                                   "Bgfax/FAXIN.LOG",
                                   "BGFAX/FAXIN.LOG"},
                      SpellingCase{"lower-case alone",
                                   {"bgfax/FAXIN.LOG"},
                                   "Bgfax/FAXIN.LOG",
                                   "bgfax/FAXIN.LOG"},
                      SpellingCase{"as spelled among twins",
                                   {"bgfax/FAXIN.LOG", "BGFAX/FAXIN.LOG"},
                                   "bgfax/FAXIN.LOG",
                                   "bgfax/FAXIN.LOG"},
                      SpellingCase{"spelled upper among twins",
                                   {"bgfax/FAXIN.LOG", "BGFAX/FAXIN.LOG"},
                                   "BGFAX/FAXIN.LOG",
                                   "BGFAX/FAXIN.LOG"},
                      SpellingCase{"file twins, none the program's name",
                                   {"bgfax/faxin.log", "bgfax/Faxin.Log"},
                                   "bgfax/FAXIN.LOG",
                                   "",
                                   0x02},
                      SpellingCase{
                          "file spelled mixed, upper-case twin beside another",
                          {"mcmail/MCMAIL1.INH", "mcmail/mcmail1.inh"},
                          "mcmail/Mcmail1.Inh",
                          "",
                          0x02},
                      SpellingCase{"the program's name among twins",
                                   {"bgfax/faxin.log", "bgfax/FAXIN.LOG"},
                                   "bgfax/FAXIN.LOG",
                                   "bgfax/FAXIN.LOG"},
                      SpellingCase{"one variant of the program's name",
                                   {"mcmail/mcmail1.inh"},
                                   "mcmail/MCMAIL1.INH",
                                   "mcmail/mcmail1.inh"}));

// A new file beside twins of its name is refused as the open refuses it,
// so that a creation and an open say the same.
TEST_F(ResolveTest, NewFileBesideTwinsIsNotFound) {
  tree_.MakeFile("bbs/Mcmail1.Inh");
  tree_.MakeFile("bbs/mcmail1.inh");
  EXPECT_EQ(int(ResolveExisting(tree_.Dos("BBS\\MCMAIL1.INH")).error.code),
            0x02);
  EXPECT_EQ(int(ResolveNew(tree_.Dos("BBS\\MCMAIL1.INH")).error.code), 0x02);
}

// A failure line says why a name that is plainly there was refused.
TEST_F(ResolveTest, HostPathForMessageNamesTheTwins) {
  tree_.MakeFile("bgfax/FAXIN.LOG");
  tree_.MakeFile("Bgfax/FAXIN.LOG");
  EXPECT_EQ(HostPathForMessage(tree_.Dos("BGFAX\\FAXIN.LOG"),
                               Spelled(tree_, "bgFax/FAXIN.LOG")),
            tree_.Host("bgFax/FAXIN.LOG") + ": refused, " +
                tree_.Host("Bgfax") + " and " + tree_.Host("bgfax") +
                " differ only in case from bgFax");
}

// The host path a failure line names: found components as they are on the
// disk, the rest as the DOS path spells them.
TEST_F(ResolveTest, HostPathForMessageNamesWhatItFinds) {
  tree_.MakeFile("bgfax/Fax/faxin.log");
  struct {
    const char* dos;
    std::string host;
  } const cases[] = {
      {"BGFAX\\FAX\\FAXIN.LOG", tree_.Host("bgfax/Fax/faxin.log")},
      {"BGFAX\\FAX\\FAXOUT.LOG", tree_.Host("bgfax/Fax/FAXOUT.LOG")},
      {"BGFAX\\NONE\\FAXIN.LOG", tree_.Host("bgfax/NONE/FAXIN.LOG")},
      // Past a component that is missing nothing more is looked up, not
      // even a name that would match by case further down.
      {"NONE\\FAX\\FAXIN.LOG", tree_.Host("NONE/FAX/FAXIN.LOG")},
      {"BGFAX\\\\FAXIN.LOG", tree_.Host("bgfax//FAXIN.LOG")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostPathForMessage(tree_.Dos(c.dos)), c.host) << c.dos;
  }
  EXPECT_EQ(HostPathForMessage("C:\\"), "/");
  EXPECT_EQ(HostPathForMessage("D:\\FAXIN.LOG"), "");
}

// With the path's spelling, a name that is not there is named as the
// variable spells it, never as the upper-case DOS name, which would read
// as if the program had looked for that.
TEST_F(ResolveTest, HostPathForMessageKeepsTheSpellingOfWhatIsMissing) {
  tree_.MakeFile("bgfax/Fax/faxin.log");
  struct {
    const char* spelled;
    std::string host;
  } const cases[] = {
      // Every name there, in another case: as found.
      {"BgFax/FAX/FAXIN.LOG", tree_.Host("bgfax/Fax/faxin.log")},
      // A missing file in a folder of mixed case.
      {"bgfax/Fax/FaxOut.log", tree_.Host("bgfax/Fax/FaxOut.log")},
      {"bgFAX/fax/FAXOUT.LOG", tree_.Host("bgfax/Fax/FAXOUT.LOG")},
      // A missing folder, and everything after it.
      {"bgfax/nope/FAXIN.LOG", tree_.Host("bgfax/nope/FAXIN.LOG")},
      {"x/Nope/faxin.log", tree_.Host("x/Nope/faxin.log")},
  };
  for (const auto& c : cases) {
    std::string dos = c.spelled;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    EXPECT_EQ(HostPathForMessage(tree_.Dos(dos), Spelled(tree_, c.spelled)),
              c.host)
        << c.spelled;
  }
}

struct FailureCase {
  const char* what;
  const char* dos;  // below the tree
  uint8_t code;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.what;
}

class ResolveFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  ResolveFailureTest() {
    tree_.MakeFile("bgfax/faxin.log");
    tree_.MakeFile("plain.txt");
  }
  testing::TempTree tree_;
};

TEST_P(ResolveFailureTest, Fails) {
  const FailureCase& c = GetParam();
  HostPath got = ResolveExisting(tree_.Dos(c.dos));
  EXPECT_EQ(int(got.error.code), int(c.code)) << c.what << ": " << got.path;
  EXPECT_LT(got.error.critical, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveFailureTest,
    ::testing::Values(
        FailureCase{"missing file", "BGFAX\\FAXOUT.LOG", 0x02},
        FailureCase{"missing directory", "NOFAX\\FAXIN.LOG", 0x03},
        FailureCase{"doubled backslash", "BGFAX\\\\FAXIN.LOG", 0x03},
        FailureCase{"file as a directory", "PLAIN.TXT\\FAXIN.LOG", 0x03},
        FailureCase{"trailing backslash", "BGFAX\\", 0x03}));

TEST_F(ResolveTest, OtherDrivesAreNotThere) {
  EXPECT_EQ(int(ResolveExisting("D:\\X").error.code), 0x0F);
  EXPECT_EQ(int(ResolveNew("A:\\X").error.code), 0x0F);
}

TEST_F(ResolveTest, RootOfTheDrive) {
  HostPath got = ResolveExisting("C:\\");
  ASSERT_TRUE(got.error.ok());
  EXPECT_EQ(got.path, "/");
}

TEST_F(ResolveTest, NewFileGetsTheDosName) {
  tree_.MakeDirectory("bbs");
  HostPath got = ResolveNew(tree_.Dos("BBS\\MCMAIL1.INH"));
  ASSERT_TRUE(got.error.ok());
  EXPECT_EQ(got.path, tree_.Host("bbs/MCMAIL1.INH"));
}

TEST_F(ResolveTest, NewFileNeverBesideACaseVariant) {
  tree_.MakeFile("bbs/Mcmail1.Inh");
  EXPECT_EQ(int(ResolveNew(tree_.Dos("BBS\\MCMAIL1.INH")).error.code), 0x50);
  tree_.MakeFile("bbs/MCMAIL2.INH");
  EXPECT_EQ(int(ResolveNew(tree_.Dos("BBS\\MCMAIL2.INH")).error.code), 0x50);
}

TEST_F(ResolveTest, NewFileInAMissingDirectory) {
  EXPECT_EQ(int(ResolveNew(tree_.Dos("NOBBS\\MCMAIL1.INH")).error.code), 0x03);
}

}  // namespace
}  // namespace trovane::posix
