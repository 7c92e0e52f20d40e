/*
 * Holds the reading side of the Lastuser file to the writer: records made by LastuserRecord are
 * scanned, listed and walked, and must come back with the same bytes and lengths. The ScanRecord
 * tests work on bytes in memory, whole, cut short or damaged. The WalkRecords tests put such bytes
 * into the fake disk's file, open it through OpenAsLastuser and read it through blocks of several
 * sizes. Two visitors receive the records: one copies the bytes at once, the other keeps pointers
 * until BytesGone, and both must end up with the same texts.
 */
#include "lastuser/lastuser_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "lastuser/lastuser_file_test_world.h"
#include "lastuser/lastuser_record.h"

namespace trovane {
namespace {

using testing::World;

// The world's Lastuser file open for reading as the run's Lastuser file, as
// the walk finds it.
bool OpenAsLastuser(World& world) {
  Handle handle = -1;
  if (!world.fake.disk
           .Open(testing::kPrepared, Access::kRead, Sharing::kDenyWrite,
                 &handle)
           .ok()) {
    // A refused open is reported and not asserted here, so each caller checks it with ASSERT_TRUE
    // before walking.
    return false;
  }
  // The walk reads from this handle. The file position doesn't matter, since WalkRecords seeks
  // before its first read.
  world.files.lastuser.Take(handle);
  return true;
}

// Replaces the two fields whose lengths change a record's size; the slots keep the sample's texts.
LogFields FieldsWith(const Text& field7, const Text& field1) {
  LogFields f = testing::SampleFields();
  f.Field7 = field7;
  f.Field1 = field1;
  return f;
}

// Records of every length the writer makes, with Field1 texts that look
// like the year or like the two spaces after it.
std::vector<Text> RecordsOfEveryShape() {
  std::vector<Text> records;
  // The lengths of the two lists add up to every sum from 0 to 10, so records of 192 to 202 bytes
  // all occur. With "20262" the tail reads "202622026  ", where only a five-byte Field1 leaves
  // four digits and two spaces at the end. The 13h bytes look like the start of a next record.
  const Text field7s[] = {"", "1", "12:3", "12:34", " 2 4 "};
  const Text field1s[] = {"",   "9",     "2026",  "20262",
                          "  ", "1  20", "12-21", "\x13\x13"};
  for (const Text& f7 : field7s) {
    for (const Text& f1 : field1s) {
      records.push_back(LastuserRecord(FieldsWith(f7, f1), 2026));
    }
  }
  LogFields empty;
  records.push_back(LastuserRecord(empty, 1999));
  LogFields full = FieldsWith("ABCDE", "VWXYZ");
  // Fills the slot's longest text with bytes above 7Fh, which must be read as unsigned.
  full.Field46 = Text(20, '\xDB');
  // Leading spaces belong to the text: the length byte, not the first space, tells where padding
  // begins.
  full.Field33 = "  lead space";
  records.push_back(LastuserRecord(full, 2099));
  return records;
}

TEST(ScanRecordTest, FindsTheEndOfEveryRecordTheWriterMakes) {
  const std::vector<Text> records = RecordsOfEveryShape();
  for (size_t i = 0; i < records.size(); ++i) {
    const Text& record = records[i];
    SCOPED_TRACE(i);
    // Alone, at the end of the data.
    RecordScan alone = ScanRecord(record.data(), record.size(), true);
    // A record alone is at most 202 bytes, below kRecordLookahead (202 + 14 = 216), so this goes
    // through ScanRecordInFull directly.
    EXPECT_EQ(alone.kind, RecordScan::kWhole);
    EXPECT_EQ(alone.length, record.size());
    // Followed by every other record: the next one's lead bytes end it.
    for (const Text& next : records) {
      const Text two = record + next;
      // Two records are at least 384 bytes, enough for the fast look at the usual record to be
      // tried first. Both ways must give the same length.
      RecordScan first = ScanRecord(two.data(), two.size(), true);
      ASSERT_EQ(first.kind, RecordScan::kWhole);
      ASSERT_EQ(first.length, record.size());
    }
  }
}

TEST(ScanRecordTest, ARecordCutAnywhereIsAPart) {
  for (const Text& record : RecordsOfEveryShape()) {
    // Cuts at every inner length, the hardest being those in the tail. Without its last space a
    // record still has one Field1 length that runs out of data instead of failing, and at the end
    // of the data that makes it a part.
    for (size_t n = 1; n < record.size(); ++n) {
      RecordScan scan = ScanRecord(record.data(), n, true);
      ASSERT_EQ(scan.kind, RecordScan::kPart) << "cut at " << n;
    }
  }
}

struct DamageCase {
  const char* name;
  size_t at;
  char byte;
};

TEST(ScanRecordTest, BytesNoRecordHoldsAreNotARecord) {
  const Text record = LastuserRecord(testing::SampleFields(), 2026);
  // The offsets beyond 178 are for five-byte Field7 and Field1: 00h bytes at 184 to 189, the
  // Field1 lead at 190, the year at 196, the spaces at 200. Offset 54 is the last byte of the
  // first slot, and 170 lies in the padding of the fourth.
  const DamageCase cases[] = {
      {"LeadByte", 0, 'X'},
      {"LeadZeros", 7, 1},
      {"SlotLengthOver20", 14, 21},
      {"SlotPaddingNotSpace", 54, '.'},
      {"Field7Lead", 178, 4},
      {"EndOfFileMarkInAField", 15, 0x1A},
      {"ZerosAfterField7", 186, 1},
      {"Field1Lead", 190, 0x0A},
      {"YearNotDigits", 197, 'x'},
      {"NoTwoSpaces", 201, '.'},
      {"ZeroInAField", 16, 0x00},
      {"EndOfFileMarkInTheLastSlot", 139, 0x1A},
      {"EndOfFileMarkInPadding", 170, 0x1A},
  };
  for (const DamageCase& c : cases) {
    Text damaged = record;
    // One byte differs from a good record, so the result rests on that byte alone.
    damaged[c.at] = c.byte;
    EXPECT_EQ(ScanRecord(damaged.data(), damaged.size(), true).kind,
              RecordScan::kNotARecord)
        << c.name;
  }
  // Text where the next record should start: the record is whole, what
  // follows it is not one.
  const Text followed = record + "hello";
  // The scan finds the record's end but no lead byte behind it. It still reports the record as
  // whole, and the next scan has to judge what follows.
  RecordScan first = ScanRecord(followed.data(), followed.size(), true);
  EXPECT_EQ(first.kind, RecordScan::kWhole);
  EXPECT_EQ(first.length, record.size());
  EXPECT_EQ(ScanRecord(followed.data() + first.length, 5, true).kind,
            RecordScan::kNotARecord);
  const Text text = "This is a text file, not a Lastuser file.\r\n";
  EXPECT_EQ(ScanRecord(text.data(), text.size(), true).kind,
            RecordScan::kNotARecord);
}

TEST(RecordLineTest, ColumnsOfTheFieldsAndTheYear) {
  LogFields f;
  f.Field46 = "FAX0042.FAX";
  f.Field72 = "00:01:23";
  f.Field18 = "3 pgs";
  f.Field33 = "SMITHCO-FAX";
  f.Field7 = "14:05";
  f.Field1 = "12-21";
  const Text record = LastuserRecord(f, 2026);
  // The slots are listed as Field18, Field33, Field72, Field46, not in record order. "3 pgs" is
  // padded to 8 and "SMITHCO-FAX" to 12, each followed by two spaces; Field46 comes last and its
  // padding is cut.
  EXPECT_EQ(RecordLine(1, record.data(), record.size()),
            "   1  12-21 2026  14:05  3 pgs     SMITHCO-FAX   00:01:23  "
            "FAX0042.FAX");
  // Short and empty fields keep the columns; a number wider than four
  // columns widens its own.
  LogFields g;
  g.Field18 = "\t1\x7F";
  g.Field7 = "9";
  g.Field1 = "";
  g.Field46 = "\x82t\x82";  // code page 437 stays as it is
  const Text short_record = LastuserRecord(g, 1999);
  // The 8 spaces are 2 between columns, 5 for the empty Field1 and 1 before the year. The 6 are 4
  // that pad Field7 and 2 between columns. The 31 are 5 + 2 + 12 + 2 + 8 + 2: the rest of Field18,
  // then empty Field33 and Field72 with their gaps.
  EXPECT_EQ(RecordLine(12345, short_record.data(), short_record.size()),
            "12345" + Text(8, ' ') + "1999  9" + Text(6, ' ') + "?1?" +
                Text(31, ' ') + "\x82t\x82");
}

TEST(DecimalTextTest, Digits) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(202), "202");
  EXPECT_EQ(DecimalText(-7), "-7");
  // This is 2^53 + 1, which a double can't hold, so the digits must come from integer arithmetic.
  EXPECT_EQ(DecimalText(9007199254740993), "9007199254740993");
}

// Records the walk hands over.
class Gathered : public RecordVisitor {
 public:
  void Record(int64_t number, const char* bytes, size_t length) override {
    numbers.push_back(number);
    // Copies at once, so this visitor has no need of BytesGone.
    records.emplace_back(bytes, length);
  }
  std::vector<int64_t> numbers;
  std::vector<Text> records;
};

TEST(WalkRecordsTest, ReadsEveryRecordThroughABlockOfAnySize) {
  const std::vector<Text> records = RecordsOfEveryShape();
  Text file;
  for (const Text& r : records) file += r;
  // The smallest block is the least the walk accepts and makes it move its bytes most often. The
  // records come to 8314 bytes, more than the 8 KiB window of a short walk, so even the largest
  // block is refilled on the way.
  for (size_t block :
       {kRecordLookahead, size_t(300), size_t(4096), kHostBlockSize}) {
    SCOPED_TRACE(block);
    World world;
    world.fake.disk.block_size = block;
    // The bytes behind the records lie beyond the `end` given to the walk and must not be read as
    // records. The literal is split because the "a" of "after" would otherwise count as a further
    // hex digit of \x1A.
    world.fake.disk.AddFile(testing::kPrepared, file +
                                                    "\x1A"
                                                    "after");
    ASSERT_TRUE(OpenAsLastuser(world));
    // Log entries from this index on belong to the walk; those before it come from the set-up.
    const size_t logged = world.fake.disk.log.size();
    Gathered gathered;
    RecordWalk walk =
        WalkRecords(world.runtime, int64_t(file.size()), &gathered);
    EXPECT_EQ(walk.records, int64_t(records.size()));
    EXPECT_EQ(walk.whole_end, int64_t(file.size()));
    EXPECT_FALSE(walk.not_records);
    ASSERT_EQ(gathered.records, records);
    EXPECT_EQ(gathered.numbers.front(), 1);
    EXPECT_EQ(gathered.numbers.back(), int64_t(records.size()));
    // Every read reads only the block.
    EXPECT_EQ(world.fake.disk.reads_beside_block, 0);
    // One file from start to end: nothing is opened or closed meanwhile.
    for (size_t i = logged; i < world.fake.disk.log.size(); ++i) {
      // rfind with position 0 matches only at the start, so this rejects entries that begin with
      // "open".
      EXPECT_NE(world.fake.disk.log[i].rfind("open", 0), 0u)
          << world.fake.disk.log[i];
      EXPECT_NE(world.fake.disk.log[i], "close");
    }
  }
}

// A visitor that takes the records' bytes only when the walk says they
// go, as the catch-up's does.
class Placed final : public RecordVisitor {
 public:
  void Record(int64_t, const char* bytes, size_t length) override {
    placed.emplace_back(bytes, length);
  }
  void BytesGone() override {
    // The pointers are still good during this call, and the walk may overwrite the block right
    // after it. The list is then cleared so that no record is taken twice.
    for (const auto& [bytes, length] : placed)
      taken.emplace_back(bytes, length);
    placed.clear();
  }
  std::vector<std::pair<const char*, size_t>> placed;
  std::vector<Text> taken;
};

TEST(WalkRecordsTest, ARecordsBytesStayInPlaceUntilTheWalkSaysTheyGo) {
  const std::vector<Text> shapes = RecordsOfEveryShape();
  std::vector<Text> records;
  Text file;
  for (int round = 0; round < 4; ++round) {
    for (const Text& r : shapes) {
      records.push_back(r);
      file += r;
    }
  }
  // Bytes that are no record between them: the walk passes them by.
  const Text damaged = file.substr(0, 1000) + "no record" + file.substr(1000);
  for (size_t block :
       {kRecordLookahead, size_t(300), size_t(4096), kHostBlockSize}) {
    SCOPED_TRACE(block);
    for (const Text* bytes : std::vector<const Text*>{&file, &damaged}) {
      World world;
      world.fake.disk.block_size = block;
      world.fake.disk.AddFile(testing::kPrepared, *bytes);
      ASSERT_TRUE(OpenAsLastuser(world));
      Gathered gathered;
      WalkRecords(world.runtime, int64_t(bytes->size()), &gathered, {}, true);
      Placed placed;
      WalkRecords(world.runtime, int64_t(bytes->size()), &placed, {}, true);
      // The walk calls BytesGone once more at its end, so nothing is left waiting.
      EXPECT_TRUE(placed.placed.empty());
      EXPECT_EQ(placed.taken, gathered.records);
      // Only the undamaged file must give back the whole list; the damaged one is compared with
      // what Gathered saw.
      if (bytes == &file) {
        EXPECT_EQ(placed.taken, records);
      }
    }
  }
}

TEST(WalkRecordsTest, StopsAtAPartOrAtBytesNoRecordHolds) {
  const Text record = LastuserRecord(testing::SampleFields(), 2026);
  struct Case {
    Text file;
    int64_t records;
    // False where the data ends inside a record, true where the bytes can't be one. In the fourth
    // case the record after "garbage" isn't counted, because by default the walk stops at the
    // first such bytes.
    bool not_records;
  } cases[] = {
      {"", 0, false},
      {record + record.substr(0, 150), 1, false},
      {record.substr(0, 1), 0, false},
      {record + "garbage" + record, 1, true},
      {"garbage", 0, true},
  };
  for (const Case& c : cases) {
    World world;
    world.fake.disk.block_size = kRecordLookahead;
    world.fake.disk.AddFile(testing::kPrepared, c.file);
    ASSERT_TRUE(OpenAsLastuser(world));
    RecordWalk walk =
        WalkRecords(world.runtime, int64_t(c.file.size()), nullptr);
    EXPECT_EQ(walk.records, c.records) << c.file.size();
    EXPECT_EQ(walk.whole_end, c.records * int64_t(record.size()));
    EXPECT_EQ(walk.not_records, c.not_records) << c.file.size();
  }
}

TEST(WalkRecordsTest, NoBlockForARecordIsOutOfMemory) {
  World world;
  // One byte short of the 216 needed. The size is checked before the seek, so this test needs no
  // open file.
  world.fake.disk.block_size = kRecordLookahead - 1;
  EXPECT_FAILURE(kOutOfMemory, kSiteOpenLastuser,
                 [&] { WalkRecords(world.runtime, 0, nullptr); });
}

}  // namespace
}  // namespace trovane
