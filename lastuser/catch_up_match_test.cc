#include "lastuser/catch_up_match.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lastuser/lastuser_file_test_world.h"
#include "lastuser/lastuser_record.h"

namespace trovane {
namespace {

// Places each text at its column (counted from 1) in a line of spaces.
Text LineWith(std::initializer_list<std::pair<int, Text>> fields,
              size_t length = 80) {
  Text line(length, ' ');
  for (const auto& [column, text] : fields) {
    if (line.size() < column - 1 + text.size()) {
      line.resize(column - 1 + text.size(), ' ');
    }
    line.replace(column - 1, text.size(), text);
  }
  return line.substr(0, length);
}

// A line's key is the key of its fields and of the record made of them,
// whatever the line holds: so a record matches the very line it was made
// from, and no other.
TEST(FaxKeyTest, ALineItsFieldsAndItsRecordHaveOneKey) {
  const Text full = LineWith({{1, "12-21"},
                              {7, "14:05"},
                              {13, "02:49"},
                              {19, "176203"},
                              {27, "14400"},
                              {33, "FAX0236.FAX"},
                              {46, "+1 212 555 0147"},
                              {69, "6"},
                              {72, "Finished"}});
  const Text lines[] = {
      full,
      full.substr(0, 50),  // cut inside the remote ID
      full.substr(0, 3),   // inside the date
      "",                  // nothing at all
      LineWith({{1, "   12"}, {46, Text(20, 'W')}, {72, "ABCDEFGH"}}, 90),
      LineWith({{18, "  x"}, {33, "   "}, {72, " a b"}}),  // spaces cleaned
      Text("12-21 14:05") + '\n' + "x",                    // an LF in a field
  };
  for (const Text& line : lines) {
    SCOPED_TRACE(line);
    const LogFields fields = ExtractLogFields(line);
    const FaxKey key = KeyOfLine(line.data(), line.size());
    EXPECT_TRUE(key == KeyOfFields(fields));
    const Text record = LastuserRecord(fields, 2026);
    EXPECT_TRUE(key == KeyOfRecord(record.data(), record.size()));
    // The year is not part of it.
    const Text other_year = LastuserRecord(fields, 1999);
    EXPECT_TRUE(key == KeyOfRecord(other_year.data(), other_year.size()));
  }
  // One field that differs, or moves to another field, makes another key.
  const Text moved = LineWith({{1, "12-21"}, {7, "14:06"}});
  const Text shifted = LineWith({{1, "12-2"}, {7, "114:05"}});
  const FaxKey base = KeyOfLine(full.data(), full.size());
  EXPECT_FALSE(base == KeyOfLine(moved.data(), moved.size()));
  EXPECT_FALSE(KeyOfLine(moved.data(), moved.size()) ==
               KeyOfLine(shifted.data(), shifted.size()));
}

// A mailer's record with a field longer than the log's column matches no
// line, not even one whose fields are all empty (its text beyond them).
TEST(FaxKeyTest, ARecordWithALongerFieldHasNone) {
  LogFields fields;
  fields.Field72 = "Sysop of the board";  // 18 bytes; the log gives 8
  fields.Field1 = "12-21";
  const Text record = LastuserRecord(fields, 2026);
  const Text empty;
  RecentRecords records;
  records.Record(1, record.data(), record.size());
  records.BytesGone();
  EXPECT_EQ(records.NewestWith(KeyOfLine(empty.data(), 0)), 0);
  const Text far = Text(90, ' ') + "text beyond every field";
  EXPECT_EQ(records.NewestWith(KeyOfLine(far.data(), far.size())), 0);
}

TEST(FaxKeyTest, StampsOrderDaysAndTimesAndKnowRealDays) {
  auto stamp = [](const char* date, const char* time, int year) {
    const Text line = LineWith({{1, date}, {7, time}});
    return StampOf(KeyOfLine(line.data(), line.size()), year);
  };
  EXPECT_LT(stamp("12-31", "23:59", 2026), stamp("01-01", "00:00", 2027));
  EXPECT_LT(stamp("01-01", "09:59", 2027), stamp("01-01", "10:00", 2027));
  EXPECT_LT(stamp("01-31", "23:59", 2027), stamp("02-01", "00:00", 2027));
  EXPECT_NE(stamp("02-29", "12:00", 2024), 0u);
  const struct {
    const char* date;
    const char* time;
    int year;
  } unreadable[] = {
      {"02-29", "12:00", 2026}, {"02-30", "12:00", 2024},
      {"13-01", "12:00", 2026}, {"00-10", "12:00", 2026},
      {"12-3x", "12:00", 2026}, {"1-2", "12:00", 2026},
      {"12-21", "24:00", 2026}, {"12-21", "12:60", 2026},
      {"12-21", "1205", 2026},  {"12-21", "", 2026},
      {"12/21", "12:00", 2026},
  };
  for (const auto& c : unreadable) {
    EXPECT_EQ(stamp(c.date, c.time, c.year), 0u)
        << c.date << " " << c.time << " " << c.year;
  }
}

// The file's last 64 records are looked at, the newest first; an older one
// is out of reach.
TEST(RecentRecordsTest, KeepsTheLast64NewestFirst) {
  RecentRecords records;
  EXPECT_EQ(records.newest(), 0);
  std::vector<Text> lines;
  for (int n = 1; n <= 100; ++n) {
    lines.push_back(LineWith({{1, "12-21"}, {33, "FAX" + std::to_string(n)}}));
    const Text record = LastuserRecord(ExtractLogFields(lines.back()), 2026);
    records.Record(n, record.data(), record.size());
    records.BytesGone();
  }
  auto newest_with = [&](int n) {
    return records.NewestWith(
        KeyOfLine(lines[n - 1].data(), lines[n - 1].size()));
  };
  EXPECT_EQ(records.newest(), 100);
  EXPECT_EQ(newest_with(100), 100);
  EXPECT_EQ(newest_with(37), 37);
  EXPECT_EQ(newest_with(36), 0);
  // The same fax twice: the newer record.
  const Text again = LastuserRecord(ExtractLogFields(lines[39]), 2026);
  records.Record(101, again.data(), again.size());
  records.BytesGone();
  EXPECT_EQ(newest_with(40), 101);
  records.Clear();
  EXPECT_EQ(records.newest(), 0);
  EXPECT_EQ(records.newest_stamp(), 0u);
}

// Through a walk, whatever its block: the keys come from the records'
// bytes while they are in place, the last 64 of them.
TEST(RecentRecordsTest, AWalkThroughAnyBlockKeepsTheLast64) {
  std::vector<Text> lines;
  Text file;
  for (int n = 1; n <= 150; ++n) {
    lines.push_back(LineWith(
        {{1, "12-21"}, {7, "14:05"}, {33, "FAX" + std::to_string(n)}}));
    file += LastuserRecord(ExtractLogFields(lines.back()), 2026);
  }
  for (size_t block :
       {kRecordLookahead, size_t(300), size_t(4096), kHostBlockSize}) {
    SCOPED_TRACE(block);
    testing::World world;
    world.fake.disk.block_size = block;
    world.fake.disk.AddFile(testing::kPrepared, file);
    Handle handle = -1;
    ASSERT_TRUE(world.fake.disk
                    .Open(testing::kPrepared, Access::kRead,
                          Sharing::kDenyWrite, &handle)
                    .ok());
    world.files.lastuser.Take(handle);
    RecentRecords records;
    WalkRecords(world.runtime, int64_t(file.size()), &records, {}, true);
    EXPECT_EQ(records.newest(), 150);
    for (int n = 150; n >= 86; --n) {
      EXPECT_EQ(records.NewestWith(
                    KeyOfLine(lines[n - 1].data(), lines[n - 1].size())),
                n > 86 ? n : 0)
          << n;
    }
    // The newest record's date and time, in its year.
    EXPECT_EQ(records.newest_stamp(),
              StampOf(KeyOfLine(lines[149].data(), lines[149].size()), 2026));
  }
}

TEST(CatchUpLinesTest, OnlySpacesOrNothingIsNoFax) {
  for (const char* blank : {"", " ", "      "}) {
    EXPECT_TRUE(IsBlankLine(blank, std::strlen(blank))) << '"' << blank << '"';
  }
  for (const char* fax : {"x", " x", "x ", "\t"}) {
    EXPECT_FALSE(IsBlankLine(fax, std::strlen(fax))) << '"' << fax << '"';
  }
}

}  // namespace
}  // namespace trovane
