/*
 * Runs the append open and the record write against a simulated disk, from the choice of file name
 * to the bytes left after the close. Each test builds its own World, whose settings (environment,
 * year, files) have to be in place before the call that reads them. One table pairs file contents
 * with the offset where a record must land, and another pairs environment and designator with the
 * path opened or the failure number. The checks compare the disk's log of calls as well as the
 * final contents, so the order of operations counts too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file.h"
#include "lastuser/lastuser_file_test_world.h"
#include "lastuser/lastuser_path.h"
#include "lastuser/lastuser_record.h"
#include "runtime/environment.h"

namespace trovane {
namespace {

using testing::kPrepared;
using testing::Pattern;
using testing::SampleFields;
using testing::WithMarks;
using testing::World;

// ---- the append position ----

struct AppendCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits or underscores.
  const char* name;
  // An empty Text differs from nullopt: that file exists with no bytes, so it is opened and not
  // created.
  std::optional<Text> contents;  // nullopt: the file is missing
  int64_t append;
};

// The sizes sit around the edge of the 128-byte search window. In 129 bytes the window covers
// offsets 1 to 128, so a mark at 0 is passed over and the append goes to 129. In 1000 bytes it
// starts at 872, so the marks at 500 and 860 do not count and 900 is the first that does.
std::vector<AppendCase> AppendCases() {
  return {
      {"Missing", std::nullopt, 0},
      {"Empty", Text(), 0},
      {"EndsInMark300", WithMarks(300, {299}), 299},
      {"MarkBeforeTheLast128", WithMarks(400, {100}), 400},
      {"MarkInASmallFile", WithMarks(50, {10}), 10},
      {"OnlyAMark", WithMarks(1, {0}), 0},
      {"NoMark", Pattern(7), 7},
      {"MarkAtTheFirstOfTheLast128", WithMarks(128, {0}), 0},
      {"MarkJustBeforeTheLast128", WithMarks(129, {0}), 129},
      {"FirstMarkOfTheLast128", WithMarks(129, {0, 1, 60}), 1},
      {"FirstOfSeveralMarks", WithMarks(1000, {500, 860, 900, 999}), 900},
      {"LongFileEndsInMark", WithMarks(70000, {69999}), 69999},
  };
}

// The leading :: is needed, because plain testing here means trovane::testing, the helpers'
// namespace.
class AppendPosition : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendPosition, RecordReplacesTheMarkAndWhatFollows) {
  const AppendCase& c = GetParam();
  World world;
  if (c.contents) world.fake.disk.AddFile(kPrepared, *c.contents);
  const Text old = c.contents.value_or("");
  ASSERT_EQ(world.Open(), 0);

  OpenFile& lastuser = world.files.lastuser;
  EXPECT_TRUE(lastuser.output);
  EXPECT_TRUE(world.files.buffers.pending.empty());
  EXPECT_EQ(lastuser.append_position, c.append);
  // The bytes from the append position on are kept in memory: the single mark for EndsInMark300,
  // nothing when the append goes to the end.
  EXPECT_EQ(world.files.buffers.old_tail.view(), old.substr(size_t(c.append)));
  // Nothing is written, cut or created behind an existing file's back.
  for (const std::string& entry : world.fake.disk.log) {
    // With start position 0, rfind can match only at the front, so this asks whether the entry
    // begins with "write".
    EXPECT_EQ(entry.rfind("write", 0), Text::npos) << entry;
    EXPECT_NE(entry, "truncate");
  }
  EXPECT_EQ(world.fake.disk.files[kPrepared], old);

  world.fake.system.year = 2026;
  WriteLastuserRecord(world.runtime, SampleFields());
  const Text record = LastuserRecord(SampleFields(), 2026);
  // Cleared after the record is handed over, so the write expected below has to come from the
  // close; until then the record stays buffered.
  world.fake.disk.log.clear();
  ASSERT_EQ(world.CloseAllFiles(), 0);
  // The whole record in one write, made durable, then the close.
  EXPECT_EQ(world.fake.disk.log,
            (std::vector<std::string>{"write " + std::to_string(record.size()),
                                      "commit", "close"}));
  // No truncation is expected even when a mark is replaced: the tail is at most 128 bytes, and the
  // longer record covers it in one write.
  EXPECT_EQ(world.fake.disk.files[kPrepared],
            old.substr(0, size_t(c.append)) + record);
  EXPECT_FALSE(world.files.lastuser.open);
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendPosition,
                         ::testing::ValuesIn(AppendCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// The second open must find its place at offset 202, straight after the first record. A 1Ah left
// within the last 128 bytes would pull the append position back and break the plain a + b.
TEST(AppendPosition, TwoRunsPutTwoRecordsBackToBack) {
  World world;
  for (int year : {2025, 2026}) {
    world.fake.system.year = year;
    ASSERT_EQ(world.Open(), 0);
    WriteLastuserRecord(world.runtime, SampleFields());
    ASSERT_EQ(world.CloseAllFiles(), 0);
  }
  const Text a = LastuserRecord(SampleFields(), 2025);
  const Text b = LastuserRecord(SampleFields(), 2026);
  ASSERT_EQ(a.size(), 202u);
  EXPECT_EQ(world.fake.disk.files[kPrepared], a + b);
}

// ---- file names and the path preparation ----

struct NameCase {
  const char* name;
  std::vector<Text> environment;
  Text designator;
  int number;
  Text opened;  // the prepared path handed to the disk; empty: none
};

// Only the designator's last character reaches the name, untrimmed, so "12" gives 2 and "7  "
// gives a space. One trailing slash or backslash in MCMAIL is absorbed; with two, the doubled
// separator reaches the disk and the open fails there, whereas bad names and an unavailable drive
// fail before any disk call.
std::vector<NameCase> NameCases() {
  const std::vector<Text> bbs = {"PATH=C:\\DOS", "MCMAIL=C:\\BBS"};
  return {
      {"TaskOne", bbs, "01", 0, "C:\\BBS\\MCMAIL1.INH"},
      {"OnlyTheLastDigit", bbs, "12", 0, "C:\\BBS\\MCMAIL2.INH"},
      {"OneDigit", bbs, "5", 0, "C:\\BBS\\MCMAIL5.INH"},
      {"Letters", bbs, "AB", 0, "C:\\BBS\\MCMAILB.INH"},
      {"TrailingSpace", bbs, "7  ", 0, "C:\\BBS\\MCMAIL .INH"},
      {"Dot", bbs, "1.", kBadFileName, ""},
      {"Asterisk", bbs, "1*", kBadFileName, ""},
      {"QuestionMark", bbs, "?", kBadFileName, ""},
      {"Tab", bbs, "1\t", kBadFileName, ""},
      {"Delete", bbs, "1\x7F", kBadFileName, ""},
      {"HighByte", bbs, "1\x80", kBadFileName, ""},
      {"TopByte", bbs, "\xFF", kBadFileName, ""},
      {"Bar", bbs, "1|", kBadFileName, ""},
      {"Plus", bbs, "+", kBadFileName, ""},
      {"McmailAbsent", {"PATH=C:\\DOS"}, "01", 0, "C:\\MCMAIL1.INH"},
      {"McmailLowerCaseNameDoesNotCount",
       {"mcmail=C:\\BBS"},
       "01",
       0,
       "C:\\MCMAIL1.INH"},
      {"DriveAlone", {"MCMAIL=C:"}, "01", 0, "C:\\MCMAIL1.INH"},
      {"LowerCaseValue", {"MCMAIL=c:\\bbs"}, "01", 0, "C:\\BBS\\MCMAIL1.INH"},
      {"RelativeValue", {"MCMAIL=BBS"}, "01", 0, "C:\\BBS\\MCMAIL1.INH"},
      {"TrailingBackslash",
       {"MCMAIL=C:\\BBS\\"},
       "01",
       0,
       "C:\\BBS\\MCMAIL1.INH"},
      {"TrailingSlash", {"MCMAIL=c:/bbs/"}, "01", 0, "C:\\BBS\\MCMAIL1.INH"},
      {"TwoTrailingBackslashes",
       {"MCMAIL=C:\\BBS\\\\"},
       "01",
       kPathNotFound,
       "C:\\BBS\\\\MCMAIL1.INH"},
      {"DriveWithoutCurrentDirectory",
       {"MCMAIL=D:\\BBS"},
       "01",
       kDeviceUnavailable,
       ""},
  };
}

class LastuserFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LastuserFileName, FromMcmailAndTheDesignator) {
  const NameCase& c = GetParam();
  World world;
  world.fake.system.environment = c.environment;
  Text mcmail = LookUpEnvironment(world.fake.system.Environment(), "MCMAIL");
  EXPECT_EQ(world.Open(BuildLastuserPath(mcmail, c.designator)), c.number);
  // A refused name must leave no trace on the disk, not even an attempted open.
  if (c.opened.empty()) {
    EXPECT_TRUE(world.fake.disk.log.empty());
    EXPECT_FALSE(world.files.lastuser.open);
  } else {
    ASSERT_FALSE(world.fake.disk.log.empty());
    // The first call is the open for reading and writing even though the file is missing; creation
    // follows only once that open has failed.
    EXPECT_EQ(world.fake.disk.log.front(), "open " + c.opened + " 2 2");
  }
  if (c.number == 0) {
    // Created under that name and nothing else.
    EXPECT_EQ(world.fake.disk.files.size(), 1u);
    EXPECT_TRUE(world.fake.disk.files.count(c.opened));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LastuserFileName,
                         ::testing::ValuesIn(NameCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trovane
