#include "lastuser/record_scan.h"

#include <gtest/gtest.h>

#include <vector>

#include "lastuser/lastuser_record.h"
#include "lastuser/lastuser_records.h"
#include "tests/support/tuned_record_scans.h"

namespace trovane {
namespace {

struct Shape {
  Text record;
  bool usual;  // Field1 of five bytes: one the fast look knows
};

// Records of the lengths the writer makes, the usual one among them, with
// texts that look like the bytes around them.
std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  for (const Text& f7 : {Text(), Text("1"), Text("12:34")}) {
    for (const Text& f1 : {Text(), Text("2026"), Text("12-21"), Text("  20")}) {
      for (const Text& slot : {Text(), Text("SMITHCO"), Text(20, '\xDB'),
                               Text("\x13\x01 2026  ")}) {
        LogFields f;
        f.Field46 = slot;
        f.Field72 = "1 pages";
        f.Field18 = "14400";
        f.Field33 = "FAX0001.FAX";
        f.Field7 = f7;
        f.Field1 = f1;
        shapes.push_back({LastuserRecord(f, 2026), f1.size() == 5});
      }
    }
  }
  return shapes;
}

// Whatever the bytes (each one of the record's view set to each of the
// values that steer a record), a look answers a length only where the full
// scan gives that length; and it answers for every usual record.
void HoldsToTheFullScan(size_t (*ahead)(const char*), bool answers_usual) {
  const std::vector<Shape> shapes = Shapes();
  const Text next = shapes.back().record + shapes.back().record;
  const unsigned char values[] = {0x00, 0x01, 0x05, 0x0B, 0x13, 0x14,
                                  0x15, 0x1A, ' ',  '0',  '9',  'A'};
  for (const Shape& shape : shapes) {
    const Text view = shape.record + next;
    SCOPED_TRACE(shape.record.size());
    const size_t usual = ahead(view.data());
    EXPECT_EQ(usual, answers_usual && shape.usual ? shape.record.size() : 0u);
    for (size_t at = 0; at < kRecordLookahead; ++at) {
      for (unsigned char value : values) {
        Text damaged = view;
        damaged[at] = char(value);
        const size_t fast = ahead(damaged.data());
        if (fast == 0) continue;
        const RecordScan full =
            ScanRecordInFull(damaged.data(), damaged.size(), true);
        ASSERT_EQ(full.kind, RecordScan::kWhole) << at << " = " << int(value);
        ASSERT_EQ(full.length, fast) << at << " = " << int(value);
      }
    }
  }
}

TEST(UsualRecordAheadTest, TheBuildsLookHoldsToTheFullScan) {
  HoldsToTheFullScan(UsualRecordAhead,
                     !testing::TunedRecordAheadVariants().empty());
}

TEST(UsualRecordAheadTest, EachTunedLookHoldsToTheFullScan) {
  for (const testing::RecordAheadVariant& variant :
       testing::TunedRecordAheadVariants()) {
    SCOPED_TRACE(variant.name);
    HoldsToTheFullScan(variant.ahead, true);
  }
}

}  // namespace
}  // namespace trovane
