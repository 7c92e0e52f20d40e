/*
 * Runs the path preparation against a fake disk whose current drive, current directories and
 * network roots the tests set as they need. Tables of cases go through one parameterised body
 * each, which either compares the prepared path or demands a certain error raised at kSite;
 * smaller tests then cover the length limit, the current directory and the kept spelling. The
 * expected values lean on the order of the preparation: the root or drive is settled first, then
 * "." and ".." are resolved, and only the components still left are tested. No disk is carried
 * from one test to another, so a case can be added or moved freely.
 */
#include "runtime/path_preparation.h"

#include <gtest/gtest.h>

#include <cctype>

#include "base/messages.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

// Handed to the preparation and expected back in the failure, so a raise that reported some other
// site would fail the test.
constexpr CallSite kSite{0x1234, 0x5678};

// One row of the tables below: a path with either its prepared form or its error. Rows that
// succeed leave `error` out.
struct PathCase {
  const char* what;
  // Text rather than a C string, so that a path can hold a NUL: the "NUL byte" row passes the
  // length 4 itself, as the literal alone would end after "\A".
  Text path;
  // Prepared path, or empty when `error` is expected.
  Text expected;
  // Zero means the path must be accepted; the test body chooses its branch by this field, not by
  // an empty `expected`.
  int error = 0;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PathCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.what;
}

// Drive C: is current with current directory C:\BBS\NODE1; drive A: is at
// its root; drive D: has a lower-case current directory; no other drive
// exists.
class PreparePathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  PreparePathTest() {
    // Drives count from A: as 0, so 2 is C:.
    disk_.current_drive = 2;
    // An empty directory and a missing entry differ: A: is present and stands at its root, so
    // "A:x" gives "A:\X", while Q: has no entry and raises kDeviceUnavailable.
    disk_.current_directories = {{0, ""}, {2, "BBS\\NODE1"}, {3, "fax\\in"}};
  }
  testing::FakeDisk disk_;
};

TEST_P(PreparePathTest, Prepares) {
  const PathCase& c = GetParam();
  if (c.error == 0) {
    EXPECT_EQ(PreparePath(disk_, c.path, kSite), c.expected) << c.what;
    return;
  }
  // The preparation has to raise inside the lambda. The ADD_FAILURE after it is reached only when
  // the path was wrongly accepted, and then shows what it was made into.
  EXPECT_FAILURE(c.error, kSite, [&] {
    Text got = PreparePath(disk_, c.path, kSite);
    ADD_FAILURE() << c.what << ": prepared as " << got;
  }) << c.what;
}

// Which drive and directory a path starts from. "D:x.log" has no separator after the colon, so it
// continues from D:'s own directory "fax\in", not from that of the current drive. "Q:\<" reports
// the drive and not the name, because the drive is looked up before the components are tested. In
// "1:\X" the digit gives drive -1, for which the disk is not asked at all.
INSTANTIATE_TEST_SUITE_P(
    Drives, PreparePathTest,
    ::testing::Values(PathCase{"absolute on the current drive",
                               "\\BGFAX\\FAXIN.LOG", "C:\\BGFAX\\FAXIN.LOG"},
                      PathCase{"absent variable: root of the current drive",
                               "\\FAXIN.LOG", "C:\\FAXIN.LOG"},
                      PathCase{"drive and root", "C:\\BGFAX\\FAXIN.LOG",
                               "C:\\BGFAX\\FAXIN.LOG"},
                      PathCase{"lower-case drive letter", "a:\\x", "A:\\X"},
                      PathCase{"drive alone then the log name", "C:\\FAXIN.LOG",
                               "C:\\FAXIN.LOG"},
                      PathCase{"relative to the current directory", "FAXIN.LOG",
                               "C:\\BBS\\NODE1\\FAXIN.LOG"},
                      PathCase{"drive without root: that drive's directory",
                               "D:x.log", "D:\\FAX\\IN\\X.LOG"},
                      PathCase{"relative at a drive's root", "A:x", "A:\\X"},
                      PathCase{"drive that does not exist", "Q:\\FAXIN.LOG", "",
                               kDeviceUnavailable},
                      PathCase{"no such drive even for a bad name", "Q:\\<", "",
                               kDeviceUnavailable},
                      PathCase{"a drive 'letter' that is no letter", "1:\\X",
                               "", kDeviceUnavailable},
                      PathCase{"root only", "\\", "C:\\"},
                      PathCase{"empty path: the current directory", "",
                               "C:\\BBS\\NODE1"}));

// How components are split and resolved. "..\..\..\..\X" starts from BBS and NODE1: two ".."
// remove them, the other two find nothing left to remove, and "C:\X" remains. "\A<\..\B" is
// accepted because "A<" is gone before the names are tested. An empty component counts as a name,
// hence the doubled backslashes that survive.
INSTANTIATE_TEST_SUITE_P(
    Components, PreparePathTest,
    ::testing::Values(
        PathCase{"slash separates too", "/bgfax/faxin.log",
                 "C:\\BGFAX\\FAXIN.LOG"},
        PathCase{"mixed separators", "C:/BBS\\x/y", "C:\\BBS\\X\\Y"},
        PathCase{"only a-z change", "\\a1_b-c~@{}", "C:\\A1_B-C~@{}"},
        PathCase{"dot component", "\\A\\.\\B", "C:\\A\\B"},
        PathCase{"dot-dot component", "\\A\\B\\..\\C", "C:\\A\\C"},
        PathCase{"dot-dot from the current directory", "..\\X", "C:\\BBS\\X"},
        PathCase{"dot-dot twice to the root", "..\\..\\X", "C:\\X"},
        PathCase{"dot-dot at the root stays at the root", "\\..\\..\\X",
                 "C:\\X"},
        PathCase{"dot-dot above the current directory's root",
                 "..\\..\\..\\..\\X", "C:\\X"},
        PathCase{"trailing dot component", "\\A\\.", "C:\\A"},
        PathCase{"doubled backslash kept", "C:\\BGFAX\\\\FAXIN.LOG",
                 "C:\\BGFAX\\\\FAXIN.LOG"},
        PathCase{"doubled backslash at the start kept", "\\\\FAXIN.LOG",
                 "C:\\\\FAXIN.LOG"},
        PathCase{"trailing space stays in the directory name",
                 "C:\\BGFAX \\FAXIN.LOG", "C:\\BGFAX \\FAXIN.LOG"},
        PathCase{"one dot per component is fine", "\\A.B\\C.D", "C:\\A.B\\C.D"},
        PathCase{"dot-dot removes a bad component first", "\\A<\\..\\B",
                 "C:\\B"}));

// What the name test refuses, with two rows it must let through: a "*" in a directory, since
// wildcards are looked for in the last component alone, and a space. ":\A" has its colon first,
// where no drive is read, so ":" becomes a component below the current directory and is refused
// there. "..." is not taken for ".." and fails on its count of dots.
INSTANTIATE_TEST_SUITE_P(
    Refusals, PreparePathTest,
    ::testing::Values(
        PathCase{"control byte", "\\A\x01", "", kBadFileName},
        PathCase{"tab", "\\A\tB", "", kBadFileName},
        PathCase{"DEL", "\\A\x7f", "", kBadFileName},
        PathCase{"byte above 7Fh", "\\A\xff", "", kBadFileName},
        PathCase{"NUL byte", Text("\\A\0B", 4), "", kBadFileName},
        PathCase{"plus", "\\A+B", "", kBadFileName},
        PathCase{"comma", "\\A,B", "", kBadFileName},
        PathCase{"colon after the drive", "C:\\A:B", "", kBadFileName},
        PathCase{"colon as the first byte", ":\\A", "", kBadFileName},
        PathCase{"semicolon", "\\A;B", "", kBadFileName},
        PathCase{"less than", "\\A<B", "", kBadFileName},
        PathCase{"equals", "\\A=B", "", kBadFileName},
        PathCase{"greater than", "\\A>B", "", kBadFileName},
        PathCase{"left bracket", "\\A[B", "", kBadFileName},
        PathCase{"right bracket", "\\A]B", "", kBadFileName},
        PathCase{"bar", "\\A|B", "", kBadFileName},
        PathCase{"double quote", "\\A\"B", "", kBadFileName},
        PathCase{"refused character in a directory", "\\A+\\B", "",
                 kBadFileName},
        PathCase{"star in the last component", "\\A\\*.LOG", "", kBadFileName},
        PathCase{"question mark in the last component", "\\A\\B?", "",
                 kBadFileName},
        PathCase{"star in a directory is left to DOS", "\\A*\\B", "C:\\A*\\B"},
        PathCase{"two dots in one component", "\\A.B.C", "", kBadFileName},
        PathCase{"two dots side by side", "\\A..B", "", kBadFileName},
        PathCase{"three dots", "\\...\\X", "", kBadFileName},
        PathCase{"two dots in a directory", "\\A.B.C\\X", "", kBadFileName},
        PathCase{"space is allowed", "\\A B", "C:\\A B"}));

// The full path, drive and backslash included, may hold 129 characters.
TEST(PreparePathLength, LimitIsOnTheFullPath) {
  testing::FakeDisk disk;
  // "C:\" takes 3 of the 129 characters, which leaves 126 for the name; one letter more makes 130.
  Text name126(126, 'A');
  EXPECT_EQ(PreparePath(disk, "\\" + name126, kSite).size(), 129u);
  EXPECT_FAILURE(kBadFileName, kSite, [&] {
    PreparePath(disk, "\\" + name126 + "B", kSite);
  }) << "130 characters accepted";
  // Measured after "." and ".." are resolved.
  EXPECT_EQ(PreparePath(disk, "\\X\\..\\" + name126, kSite).size(), 129u);
}

// A relative path is measured with the directory put in front of it, so a short name can still be
// too long.
TEST(PreparePathLength, CurrentDirectoryCounts) {
  testing::FakeDisk disk;
  disk.current_directories[2] = Text(120, 'D');
  // "C:\" + 120 + "\" + 5 = 129.
  EXPECT_EQ(PreparePath(disk, "ABCDE", kSite).size(), 129u);
  // One letter more than the path above makes 130. Only the fact that it raises is tested here,
  // not the error number.
  EXPECT_FALSE(Attempt([&] { PreparePath(disk, "ABCDEF", kSite); }).done());
}

// The directory's components join the same list as the path's own, so the ";" in "A;B" spoils each
// path that builds on it.
TEST(PreparePathCurrentDirectory, BadBytesThereRefuseRelativePaths) {
  testing::FakeDisk disk;
  disk.current_directories[2] = "WORK\\A;B";
  EXPECT_FALSE(Attempt([&] { PreparePath(disk, "FAXIN.LOG", kSite); }).done());
  // An absolute path never sees the current directory.
  EXPECT_EQ(PreparePath(disk, "\\FAXIN.LOG", kSite), "C:\\FAXIN.LOG");
}

// The disk may report its directory in any case; the DOS path is upper-cased as a whole, after the
// directory has been joined.
TEST(PreparePathCurrentDirectory, IsUpperCased) {
  testing::FakeDisk disk;
  disk.current_directories[2] = "home\\sysop";
  EXPECT_EQ(PreparePath(disk, "x", kSite), "C:\\HOME\\SYSOP\\X");
}

// The spelling of a prepared path: the same full path, the case of the
// path and of the current directory kept, for a host whose names are
// case-exact.
TEST(PreparePathAndSpelling, KeepsTheCase) {
  // D: is current here, so the last case shows that "C:Logs/faxin.log" takes C:'s directory, and
  // the second that ".." drops "in" from D:'s "fax\in". The drive letter is written from its
  // number, which is why "c:" comes out as "C:" even in the spelling.
  testing::FakeDisk disk;
  disk.current_drive = 3;
  disk.current_directories = {{2, "Bbs\\Node1"}, {3, "fax\\in"}};
  struct {
    Text path;
    Text spelled;
  } const cases[] = {
      {"c:\\bbs\\Mcmail\\.\\Mcmail1.Inh", "C:\\bbs\\Mcmail\\Mcmail1.Inh"},
      {"..\\Out\\FaxIn.Log", "D:\\fax\\Out\\FaxIn.Log"},
      {"C:Logs/faxin.log", "C:\\Bbs\\Node1\\Logs\\faxin.log"},
  };
  for (const auto& c : cases) {
    const DiskPath both = PreparePathAndSpelling(disk, c.path, kSite);
    const Text& spelled = both.spelled;
    EXPECT_EQ(spelled, c.spelled) << c.path;
    // The same path as the prepared one, but for case.
    const Text& prepared = both.dos;
    EXPECT_EQ(prepared, PreparePath(disk, c.path, kSite)) << c.path;
    // Fatal, unlike the other expectations, because the loop below indexes both texts by the
    // length of one.
    ASSERT_EQ(prepared.size(), spelled.size()) << c.path;
    for (size_t i = 0; i < prepared.size(); ++i) {
      EXPECT_EQ(prepared[i],
                std::toupper(static_cast<unsigned char>(spelled[i])))
          << c.path;
    }
  }
}

// The names the program adds after a variable's value are no one's
// spelling: they count as spelled in upper case. Only the spelling
// changes, never the prepared path.
TEST(PreparePathAndSpelling, TheProgramsOwnNamesInUpperCase) {
  // `own_from` is an index into the path as given, before "." or the current directory changes its
  // length. In the first case 13 is the backslash before "Mcmail1.Inh"; upper-casing leaves
  // separators alone, so pointing at the backslash or at the letter after it gives the same
  // result. An index past the end, such as 99 for a path of 18 characters, means that no name is
  // the program's own.
  testing::FakeDisk disk;
  disk.current_directories = {{2, "Bbs\\Node1"}};
  struct {
    Text path;
    size_t own_from;
    Text spelled;
  } const cases[] = {
      {"c:\\bbs\\Mcmail\\Mcmail1.Inh", 13, "C:\\bbs\\Mcmail\\MCMAIL1.INH"},
      {"Mail\\Mcmail1.Inh", 4, "C:\\Bbs\\Node1\\Mail\\MCMAIL1.INH"},
      {"\\Mcmail\\.Inh", 0, "C:\\MCMAIL\\.INH"},
      {"c:\\bbs\\Mcmail1.Inh", Text::npos, "C:\\bbs\\Mcmail1.Inh"},
      {"c:\\bbs\\Mcmail1.Inh", 99, "C:\\bbs\\Mcmail1.Inh"},
  };
  for (const auto& c : cases) {
    const DiskPath both =
        PreparePathAndSpelling(disk, c.path, kSite, c.own_from);
    EXPECT_EQ(both.spelled, c.spelled) << c.path;
    EXPECT_EQ(both.dos, PreparePath(disk, c.path, kSite)) << c.path;
  }
}

// Even an absolute path fails here: the drive's directory is asked for before the path is seen to
// start at the root, and its absence is what marks the drive as unavailable.
TEST(PreparePathCurrentDirectory, CurrentDriveWithoutDirectory) {
  testing::FakeDisk disk;
  disk.current_drive = 5;  // F:, which has no current directory
  EXPECT_FAILURE(kDeviceUnavailable, kSite, [&] {
    PreparePath(disk, "\\FAXIN.LOG", kSite);
  }) << "prepared";
}

}  // namespace
}  // namespace trovane

namespace trovane {
namespace {

// A disk whose host has roots of its own (the Windows disk's network
// shares and "\\?\" paths), and one without (DOS, POSIX), on the same
// paths: the root stands for the drive and its current directory, the
// names after it are prepared as any; without such roots the path keeps
// the handling DOS gives it.
struct RootCase {
  const char* what;
  Text path;
  Text with_roots;     // prepared, or empty for `error`
  Text without_roots;  // prepared, or empty for `error`
  // Serves whichever of the two results is empty. "literal drive path" uses it only without roots,
  // where "C:" is an ordinary component and its colon is refused; with roots that colon belongs to
  // the root, which the name test does not look at.
  int error = 0;
};

void PrintTo(const RootCase& c, std::ostream* os) {
  *os << c.what;
}

// Has no disk of its own: the body builds a new one for each of its two runs.
class NetworkRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(NetworkRootTest, KeepsTheRootWhereTheHostHasIt) {
  const RootCase& c = GetParam();
  for (const bool roots : {true, false}) {
    SCOPED_TRACE(roots ? "with network roots" : "without");
    testing::FakeDisk disk;
    disk.network_roots = roots;
    // C: needs a directory for the runs that find no root, or they would raise kDeviceUnavailable.
    // Its name does not show up in the results, as the paths in the table begin with a separator.
    disk.current_directories = {{2, "BBS"}};
    const Text& want = roots ? c.with_roots : c.without_roots;
    if (!want.empty()) {
      EXPECT_EQ(PreparePath(disk, c.path, kSite), want);
    } else {
      EXPECT_FAILURE(c.error, kSite, [&] {
        Text got = PreparePath(disk, c.path, kSite);
        ADD_FAILURE() << "prepared as " << got;
      });
    }
  }
}

// In "dot-dot stays at the share" the root is "\\srv\c$", so both ".." find no component to
// remove. Without roots "srv" and "c$" are components themselves and are removed, while the empty
// one before them stays, giving "C:\\A\X". The 120 letters exceed the limit either way: 135
// characters behind the share, 137 behind "C:". "\\server" and "\\.\X" are no roots, so both
// columns agree.
INSTANTIATE_TEST_SUITE_P(
    Roots, NetworkRootTest,
    ::testing::Values(
        RootCase{"share", "\\\\server\\share\\mcmail\\MCMAIL1.INH",
                 "\\\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH",
                 "C:\\\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH"},
        RootCase{"share with slashes", "//server/share/mcmail/MCMAIL1.INH",
                 "\\\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH",
                 "C:\\\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH"},
        RootCase{"a file at the share's root", "\\\\server\\share\\FAXIN.LOG",
                 "\\\\SERVER\\SHARE\\FAXIN.LOG",
                 "C:\\\\SERVER\\SHARE\\FAXIN.LOG"},
        RootCase{"dot-dot stays at the share", "\\\\srv\\c$\\..\\..\\a\\.\\X",
                 "\\\\SRV\\C$\\A\\X", "C:\\\\A\\X"},
        RootCase{"literal drive path", "\\\\?\\C:\\mcmail\\MCMAIL1.INH",
                 "\\\\?\\C:\\MCMAIL\\MCMAIL1.INH", "", kBadFileName},
        RootCase{"literal share path",
                 "\\\\?\\UNC\\server\\share\\mcmail\\MCMAIL1.INH",
                 "\\\\?\\UNC\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH",
                 "C:\\\\?\\UNC\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH"},
        // The file name keeps the DOS rules behind a share too.
        RootCase{"refused character in the name", "\\\\server\\share\\a|b", "",
                 "", kBadFileName},
        RootCase{"two dots in the name", "\\\\server\\share\\x.y.z", "", "",
                 kBadFileName},
        RootCase{"wildcard in the name", "\\\\server\\share\\*.INH", "", "",
                 kBadFileName},
        RootCase{"longer than a DOS path",
                 "\\\\server\\share\\" + Text(120, 'A'), "", "", kBadFileName},
        // No share: a server alone, the device namespace.
        RootCase{"server alone", "\\\\server", "C:\\\\SERVER", "C:\\\\SERVER"},
        RootCase{"device namespace", "\\\\.\\X", "C:\\\\X", "C:\\\\X"}),
    [](const auto& info) {
      // googletest allows no spaces or punctuation in a test's name, so only letters and digits
      // are kept. The names must also differ, so two descriptions may not be told apart by
      // punctuation alone.
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

// A share needs no drive: the current drive's directory is not asked.
TEST(NetworkRootTest, NeedsNoCurrentDirectory) {
  testing::FakeDisk disk;
  disk.network_roots = true;
  // With no directory on any drive, the share still prepares while "\X" raises, which shows that
  // only the path without a root depends on the drive.
  disk.current_directories.clear();
  EXPECT_EQ(PreparePath(disk, "\\\\server\\share\\X", kSite),
            "\\\\SERVER\\SHARE\\X");
  EXPECT_FAILURE(kDeviceUnavailable, kSite,
                 [&] { PreparePath(disk, "\\X", kSite); });
}

// The spelling keeps the root as given, its separators made backslashes.
TEST(NetworkRootTest, TheSpellingKeepsTheRoot) {
  testing::FakeDisk disk;
  disk.network_roots = true;
  // 22 is the index of the "M" in "Mcmail1.Inh". The root lies before it and keeps its case in the
  // spelling, while the DOS path has the root upper-cased too.
  const DiskPath both = PreparePathAndSpelling(
      disk, "//Server/Share/McMail/Mcmail1.Inh", kSite, 22);
  EXPECT_EQ(both.dos, "\\\\SERVER\\SHARE\\MCMAIL\\MCMAIL1.INH");
  EXPECT_EQ(both.spelled, "\\\\Server\\Share\\McMail\\MCMAIL1.INH");
}

}  // namespace
}  // namespace trovane
