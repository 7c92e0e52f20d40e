#include "app/catch_up.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "base/messages.h"
#include "console/console.h"
#include "faxlog/log_fields.h"
#include "lastuser/lastuser_record.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

constexpr char kLog[] = "C:\\BGFAX\\FAXIN.LOG";
constexpr char kFile[] = "C:\\BBS\\MCMAIL1.INH";

// Fax `n` as BGFAX logs it: date, time, elapsed time, bytes, rate, file,
// remote ID, pages, notes; every fax's fields differ.
Text FaxLine(int n, const char* date = nullptr) {
  char line[100];
  char day[16];
  std::snprintf(day, sizeof day, "01-%02d", 1 + n % 28);
  std::snprintf(line, sizeof line,
                "%s %02d:%02d 00:48 %7d  9600 FAX%04d.FAX  %-20s %3d  Finished",
                date != nullptr ? date : day, n % 24, n % 60, 40000 + n, n,
                "5938404", 1);
  return line;
}

// A record of the mailer's own: other fields in the same layout.
Text CallerRecord(const char* date, const char* time) {
  LogFields fields;
  fields.Field46 = "Joe Caller";
  fields.Field72 = "Sysop";
  fields.Field1 = date;
  fields.Field7 = time;
  return LastuserRecord(fields, 2026);
}

Text RecordOf(const Text& line, int year = 2026) {
  return LastuserRecord(ExtractLogFields(line), year);
}

class CatchUpTest : public ::testing::Test {
 protected:
  CatchUpTest() {
    fake_.system.environment = {"BGFAX=C:\\BGFAX", "MCMAIL=C:\\BBS"};
    fake_.disk.AddDirectory("C:\\BGFAX");
    fake_.disk.AddDirectory("C:\\BBS");
  }

  void Log(const std::vector<Text>& lines) {
    Text log;
    for (const Text& line : lines) log += line + "\r\n";
    fake_.disk.files[kLog] = log;
  }

  // The records of these log lines, in order.
  static Text Records(const std::vector<Text>& lines) {
    Text records;
    for (const Text& line : lines) records += RecordOf(line);
    return records;
  }

  // A catch-up run, its own line in `line_`; the failure number, 0 for none.
  int Run(bool dry_run = false) {
    Outcome outcome =
        Attempt([&] { line_ = CatchUpRun(runtime_, CommandOf(dry_run)); });
    files_.lastuser.Release(fake_.disk);
    files_.log.Release(fake_.disk);
    return outcome.failed() ? outcome.number : 0;
  }

  Text& File() { return fake_.disk.files[kFile]; }

  static CommandLine CommandOf(bool dry_run) {
    CommandLine command_line;
    command_line.request = Request::kTransfer;
    command_line.designator = "01";
    command_line.catch_up = true;
    command_line.dry_run = dry_run;
    return command_line;
  }

  // A disk that takes `room` bytes more than its files hold now.
  void RoomFor(size_t room) {
    int64_t used = 0;
    for (const auto& [path, data] : fake_.disk.files)
      used += int64_t(data.size());
    fake_.disk.cluster_size = 1;
    fake_.disk.disk_clusters = used + int64_t(room);
  }

  FakePlatform fake_;
  Console console_{fake_.platform};
  OpenFiles files_;
  Runtime runtime_{fake_.platform, console_, files_};
  Text line_;
};

TEST_F(CatchUpTest, EveryFaxOfEachBurstArrivesOnceAndInOrder) {
  std::vector<Text> lines = {FaxLine(1), FaxLine(2)};
  Log(lines);
  ASSERT_EQ(Run(), 0);
  // A file without records takes the log's last fax only.
  EXPECT_EQ(File(), RecordOf(FaxLine(2)));
  EXPECT_EQ(line_,
            "Caught up: record 1 (1 fax) appended to C:\\BBS\\MCMAIL1.INH, "
            "which held no records: the log's last fax");
  std::vector<Text> carried = {FaxLine(2)};
  int n = 3;
  for (int burst = 1; burst <= 5; ++burst) {
    for (int i = 0; i < burst; ++i, ++n) {
      lines.push_back(FaxLine(n));
      carried.push_back(FaxLine(n));
    }
    Log(lines);
    ASSERT_EQ(Run(), 0) << "burst of " << burst;
    EXPECT_EQ(File(), Records(carried)) << "burst of " << burst;
  }
  EXPECT_EQ(line_,
            "Caught up: records 12 to 16 (5 faxes) appended to "
            "C:\\BBS\\MCMAIL1.INH after record 11, the fax of the log's line "
            "12");
  // Nothing new: nothing appended, and the run says so.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), Records(carried));
  EXPECT_EQ(line_,
            "Up to date: record 16 of C:\\BBS\\MCMAIL1.INH is the log's last "
            "fax (line 17)");
}

TEST_F(CatchUpTest, TheLastLineWithTheNewestMatchedFieldsIsWhereItGoesOn) {
  struct Case {
    const char* what;
    Text file;
    std::vector<Text> log;
    Text appended;
  } cases[] = {
      {"the same fax logged twice: after its last line",
       Records({FaxLine(1), FaxLine(2)}),
       {FaxLine(1), FaxLine(2), FaxLine(3), FaxLine(2), FaxLine(4)},
       RecordOf(FaxLine(4))},
      {"callers' records after the last fax",
       Records({FaxLine(1), FaxLine(2)}) + CallerRecord("01-20", "10:00") +
           CallerRecord("01-21", "11:00"),
       {FaxLine(1), FaxLine(2), FaxLine(3), FaxLine(4)},
       Records({FaxLine(3), FaxLine(4)})},
      {"blank lines are no faxes",
       Records({FaxLine(1)}),
       {FaxLine(1), "", "    ", FaxLine(2), " ", FaxLine(3), ""},
       Records({FaxLine(2), FaxLine(3)})},
      {"a file cut inside a record: the records before it count",
       Records({FaxLine(1), FaxLine(2)}) + RecordOf(FaxLine(3)).substr(0, 90),
       {FaxLine(1), FaxLine(2), FaxLine(3), FaxLine(4)},
       Records({FaxLine(3), FaxLine(4)})},
      {"an empty file: the log's last fax",
       "",
       {FaxLine(1), FaxLine(2), FaxLine(3)},
       RecordOf(FaxLine(3))},
      {"a file of no records: the log's last fax",
       "not a Lastuser file",
       {FaxLine(1), FaxLine(2)},
       RecordOf(FaxLine(2))},
      {"a log of one line is one fax",
       Records({FaxLine(1)}),
       {FaxLine(2, "02-01")},
       RecordOf(FaxLine(2, "02-01"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File() = c.file;
    Log(c.log);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(File(), c.file + c.appended);
  }
}

TEST_F(CatchUpTest, WithoutAMatchTheFaxesLaterThanTheNewestRecordAreTaken) {
  // A rotated log: the file's faxes are in no line of it.
  File() = Records({FaxLine(1), FaxLine(2)});  // 01-02 02:02, 01-03 03:03
  Log({FaxLine(30, "01-03"), FaxLine(31, "01-04"), FaxLine(32, "01-05")});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), Records({FaxLine(1), FaxLine(2), FaxLine(30, "01-03"),
                             FaxLine(31, "01-04"), FaxLine(32, "01-05")}));
  EXPECT_NE(line_.find("records 3 to 5 (3 faxes) appended to "
                       "C:\\BBS\\MCMAIL1.INH: no record matches a log line, "
                       "so the faxes later than record 2 were taken"),
            Text::npos)
      << line_;
  // A file of callers' records only: the faxes after the newest caller.
  File() = CallerRecord("01-04", "12:00");
  Log({FaxLine(40, "01-03"), FaxLine(41, "01-04"), FaxLine(42, "01-05")});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), CallerRecord("01-04", "12:00") +
                        Records({FaxLine(41, "01-04"), FaxLine(42, "01-05")}));
  // Nothing later: nothing appended.
  const Text before = File();
  Log({FaxLine(50, "01-01")});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(
      line_.rfind("Up to date: no fax in the log is later than record 3 ", 0),
      0u)
      << line_;
  // A newest record without a date to go by: the log's last fax.
  File() = CallerRecord("soon", "12:00");
  Log({FaxLine(60), FaxLine(61)});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), CallerRecord("soon", "12:00") + RecordOf(FaxLine(61)));
}

// Across New Year each fax keeps the year it came in, in its record and
// when its date is compared with the newest record's; a 29 February the
// last leap year's.
TEST_F(CatchUpTest, EachFaxKeepsTheYearItCameIn) {
  fake_.system.year = 2027;
  fake_.system.month = 1;
  fake_.system.day = 2;
  const Text december = FaxLine(1, "12-30");
  const Text january = FaxLine(2, "01-01");
  const Text leap = FaxLine(3, "02-29");
  Log({december, january});
  File() = LastuserRecord(ExtractLogFields(december), 2026);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), LastuserRecord(ExtractLogFields(december), 2026) +
                        LastuserRecord(ExtractLogFields(january), 2027));
  // A rotated log: 12-31 23:00 of last year is earlier than 01-01, and a
  // 02-29 is of 2024, earlier still.
  File() = CallerRecord("12-31", "23:00");
  Log({leap, FaxLine(4, "12-31"), january});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), CallerRecord("12-31", "23:00") +
                        LastuserRecord(ExtractLogFields(january), 2027));
  File() = "";
  Log({FaxLine(5), leap});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), LastuserRecord(ExtractLogFields(leap), 2024));
}

TEST_F(CatchUpTest, ManyFaxesGoOutInWholeBlocksEachHeldFromSignals) {
  std::vector<Text> lines;
  for (int n = 0; n <= 200; ++n) lines.push_back(FaxLine(n));
  File() = RecordOf(lines[0]);
  Log(lines);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), Records(lines));
  EXPECT_EQ(line_.rfind("Caught up: records 2 to 201 (200 faxes) appended", 0),
            0u)
      << line_;
  // A record a write, a commit after every 64 of them, each block one
  // section held from signals; the close has nothing more to commit.
  Text steps;
  for (const std::string& entry : fake_.disk.log) {
    if (entry.rfind("write ", 0) == 0) steps += "w";
    if (entry == "commit") steps += "C";
  }
  const Text block = Text(64, 'w') + "C";
  EXPECT_EQ(steps, block + block + block + Text(8, 'w') + "C");
  EXPECT_EQ(fake_.system.signal_holds, 4);
  EXPECT_TRUE(fake_.disk.changes_unheld.empty());
  EXPECT_EQ(fake_.system.signals_held, 0);
}

// A short file is read under the append's hold alone; a longer one first
// as a listing reads it, holding nobody up, and under the hold only what
// came since.
TEST_F(CatchUpTest, ALongFileIsReadBeforeTheHold) {
  for (int records : {10, 400}) {
    SCOPED_TRACE(records);
    std::vector<Text> lines;
    for (int n = 0; n < records + 2; ++n) lines.push_back(FaxLine(n));
    File() = Records({lines.begin(), lines.begin() + records});
    Log(lines);
    fake_.disk.log.clear();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(File(), Records(lines));
    int reading = 0, appending = 0;
    for (const std::string& entry : fake_.disk.log) {
      if (entry.rfind("open C:\\BBS\\MCMAIL1.INH 0 ", 0) == 0) ++reading;
      if (entry.rfind("open C:\\BBS\\MCMAIL1.INH 2 ", 0) == 0) ++appending;
    }
    EXPECT_EQ(reading, records > 300 ? 2 : 0);
    EXPECT_EQ(appending, records > 300 ? 2 : 1);
  }
}

TEST_F(CatchUpTest, AFullDiskLeavesWholeRecordsOnly) {
  // Three faxes, one block: at every byte the disk may fill up, the file is
  // as it was.
  const Text old = RecordOf(FaxLine(1));
  Log({FaxLine(1), FaxLine(2), FaxLine(3), FaxLine(4)});
  const size_t block = Records({FaxLine(2), FaxLine(3), FaxLine(4)}).size();
  for (size_t room = 0; room < block; ++room) {
    File() = old;
    RoomFor(room);
    EXPECT_EQ(Run(), kDiskFull) << room;
    EXPECT_EQ(File(), old) << room;
  }
  File() = old;
  RoomFor(block);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(File(), old + Records({FaxLine(2), FaxLine(3), FaxLine(4)}));
  // Two hundred faxes, the disk full in the third block: the first two are
  // in, whole, and the next run goes on after them.
  std::vector<Text> lines;
  for (int n = 0; n <= 200; ++n) lines.push_back(FaxLine(n));
  File() = RecordOf(lines[0]);
  Log(lines);
  const size_t record = RecordOf(lines[1]).size();
  RoomFor(128 * record + 100);
  EXPECT_EQ(Run(), kDiskFull);
  EXPECT_EQ(File(), Records({lines.begin(), lines.begin() + 129}));
  fake_.disk.disk_clusters.reset();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(File(), Records(lines));
}

TEST_F(CatchUpTest, ADryRunSaysWhatItWouldAppendAndChangesNothing) {
  File() = Records({FaxLine(1)});
  Log({FaxLine(1), FaxLine(2), FaxLine(3)});
  ASSERT_EQ(Run(/*dry_run=*/true), 0);
  EXPECT_EQ(File(), Records({FaxLine(1)}));
  EXPECT_EQ(line_,
            "Dry run: would append records 2 to 3 (2 faxes) to "
            "C:\\BBS\\MCMAIL1.INH after record 1, the fax of the log's line 1 "
            "(if no other program holds it then)");
  fake_.disk.files.erase(kFile);
  ASSERT_EQ(Run(/*dry_run=*/true), 0);
  EXPECT_EQ(fake_.disk.files.count(kFile), 0u);
  EXPECT_EQ(line_,
            "Dry run: would create C:\\BBS\\MCMAIL1.INH with record 1 (1 fax)");
}

TEST_F(CatchUpTest, ALogWithoutLinesFailsAsForAPlainRun) {
  fake_.disk.files[kLog] = "";
  EXPECT_EQ(Run(), kInputPastEnd);
  EXPECT_EQ(fake_.disk.files.count(kFile), 0u);
  EXPECT_EQ(fake_.disk.OpenHandles(), 0);
}

}  // namespace
}  // namespace trovane
