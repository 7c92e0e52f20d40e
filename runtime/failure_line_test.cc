// The line standard error gets for a failure (diagnosis.h's FailureLine).
#include <gtest/gtest.h>

#include "base/messages.h"
#include "runtime/diagnosis.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// The sources the layers above name their paths by.
constexpr const char kFromBgfax[] = "BGFAX";
constexpr const char kFromMcmailAndTask[] = "MCMAIL and the task argument";

// One failure and the exact line expected for it. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct LineCase {
  const char* name;
  const char* source;  // null: no file in hand
  Text path;
  // Decides whether a host path may be shown: with host_root "/srv", the unprepared
  // c:\fax;old\FAXIN.LOG is expected without one.
  bool prepared;
  Text host_root;  // the fake disk's; empty: host paths are DOS paths
  int number;
  Text expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in LineCase's namespace;
// without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class FailureLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FailureLineTest, NamesTheFileItsHostPathAndItsSource) {
  const LineCase& c = GetParam();
  testing::FakeDisk disk;
  disk.host_root = c.host_root;
  FileInHand in_hand;
  // A null source skips Note, so the line must come out as the message alone; path and prepared
  // then play no part.
  if (c.source != nullptr) in_hand.Note(c.source, c.path, c.prepared);
  // No task is passed, so the parameter's default applies and none of these lines may name one.
  EXPECT_EQ(FailureLine(in_hand, disk, ErrorText(c.number), "\n"), c.expected);
}

// 143 characters. It must stay longer than kMaxPreparedPath, since the row for the overlong path
// expects the first kMaxPreparedPath characters followed by "...".
const Text kLong = "C:\\" + Text(140, 'A');

// Rows with control bytes give Text an explicit length, which must match the bytes written: C,
// colon, backslash, A, three control bytes, backslash and B make 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureLineTest,
    ::testing::Values(
        LineCase{"SameHostPathIsNamedOnce", kFromBgfax,
                 "C:\\BBS\\BGFAX\\FAXIN.LOG", true, "", 53,
                 "trovane: C:\\BBS\\BGFAX\\FAXIN.LOG (from BGFAX): "
                 "File not found\n"},
        LineCase{"OtherHostPathFollows", kFromBgfax, "C:\\BBS\\FAXIN.LOG", true,
                 "/srv", 62,
                 "trovane: C:\\BBS\\FAXIN.LOG (/srv/BBS/FAXIN.LOG, from "
                 "BGFAX): Input past end of file\n"},
        LineCase{"LastuserFile", kFromMcmailAndTask, "C:\\BBS\\MCMAIL1.INH",
                 true, "/srv", 70,
                 "trovane: C:\\BBS\\MCMAIL1.INH (/srv/BBS/MCMAIL1.INH, from "
                 "MCMAIL and the task argument): Permission denied\n"},
        LineCase{"UnpreparedPathHasNoHostPath", kFromBgfax,
                 "c:\\fax;old\\FAXIN.LOG", false, "/srv", 64,
                 "trovane: c:\\fax;old\\FAXIN.LOG (from BGFAX): Bad file "
                 "name\n"},
        LineCase{"ControlBytesShowAsHex", kFromBgfax,
                 Text("C:\\A\x1b\x7f\x01\\B", 9), false, "", 64,
                 "trovane: C:\\A<1B><7F><01>\\B (from BGFAX): Bad file "
                 "name\n"},
        LineCase{"HighBytesPassUnchanged", kFromBgfax, "C:\\\xc3\xa9", false,
                 "", 64, "trovane: C:\\\xc3\xa9 (from BGFAX): Bad file name\n"},
        LineCase{"OverlongPathIsCut", kFromBgfax, kLong, false, "", 64,
                 "trovane: " + kLong.substr(0, kMaxPreparedPath) +
                     "... (from BGFAX): Bad file name\n"},
        LineCase{"NoFileGivesTheMessageAlone", nullptr, "", false, "", 7,
                 "trovane: Out of memory\n"},
        LineCase{"UnknownNumber", nullptr, "", false, "", 300,
                 "trovane: Unprintable error\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TaskCase {
  const char* name;
  // Empty means that the line has no task part at all; trailing blanks are part of the task and
  // are printed.
  Text task;
  bool file;  // a file in hand
  Text expected;
};

// The task the run is for comes first, so that a log of failures of
// several lines says which line's fax failed.
TEST(FailureLineTaskTest, NamesTheTaskFirst) {
  const TaskCase cases[] = {
      {"WithAFile", "01", true,
       "trovane: task 01: C:\\BGFAX\\FAXIN.LOG (from BGFAX): File not "
       "found\n"},
      {"WithoutAFile", "2", false, "trovane: task 2: File not found\n"},
      {"TrailingBlanksKept", "7  ", false,
       "trovane: task 7  : File not found\n"},
      {"ControlBytesShowAsHex", Text("1\x1b", 2), false,
       "trovane: task 1<1B>: File not found\n"},
      {"NoTask", "", true,
       "trovane: C:\\BGFAX\\FAXIN.LOG (from BGFAX): File not found\n"},
  };
  for (const TaskCase& c : cases) {
    testing::FakeDisk disk;
    // Made anew for each case, so that the file noted for one row cannot show up in the next, as
    // it would in WithoutAFile after WithAFile.
    FileInHand in_hand;
    if (c.file) in_hand.Note(kFromBgfax, "C:\\BGFAX\\FAXIN.LOG", true);
    EXPECT_EQ(FailureLine(in_hand, disk, ErrorText(53), "\n", c.task),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace trovane
