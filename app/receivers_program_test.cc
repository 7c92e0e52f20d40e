// The run with --from hylafax and --from mgetty: the newest reception of
// the receiver's log carried into the Lastuser record.
#include <gtest/gtest.h>

#include "app/program.h"
#include "base/messages.h"
#include "console/console.h"
#include "runtime/open_file.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::FakePlatform;

// The record's name comes from the path in the fifth field, without directory and suffix
// (recvq/fax000000001.tif gives fax000000001), and its id from the ninth field, not from the
// number before it.
const Text kRecv =
    "01/02/27 02:39\tRECV\t000000001\tttyFSB\trecvq/fax000000001.tif\t\"\"\t"
    "fax\t\"+1.212.555.0100\"\t\"+1 212 555 0147\"\t2105385\t1\t0:00:20\t"
    "0:00:20\t\"\"\t\"Spike Sender\"\t\"12125550147\"\t\"<NONE>::5551234\"\t"
    "\"\"\t\"00 46 1E\"";
// A well-formed line of the same call that is no reception: it yields no record, yet it is not
// counted as skipped.
const Text kCall =
    "01/02/27 02:39\tCALL\t000000001\tttyFSB\t\t\"\"\tfax\t"
    "\"+1.212.555.0100\"\t\"\"\t0\t0\t0:00:24\t0:00:24\t\"\"\t"
    "\"Spike Sender\"\t\"12125550147\"\t\"<NONE>::5551234\"\t\"\"\t\"\"";
// With no file name in the line, the record's name is made of time and pid: 02:44:00 and 28541
// give 024400.28541. The line has no year either; the 2027 of the record agrees with the fixture's
// system.year.
const Text kFax =
    "01/02 02:44:00 ##### fax dev=ttyS1, pid=28541, caller='12125550147', "
    "name='Spike Sender', id='+1 212 555 0147', +FHNG=000, pages=1/0, "
    "time=00:00:21";
const Text kRecord = "C:\\BBS\\MCMAIL1.INH";

// The text of the record's slot whose length byte is at `at`.
Text Slot(const Text& record, size_t at) {
  // Without the cast a length byte above 127 would turn negative where char is signed. `at` must
  // lie inside the record.
  return record.substr(at + 1, size_t(static_cast<unsigned char>(record[at])));
}

class ReceiversProgramTest : public ::testing::Test {
 protected:
  ReceiversProgramTest() {
    fake_.system.environment = {"PATH=C:\\DOS", "MCMAIL=C:\\BBS",
                                "HYLAFAX=C:\\SPOOL", "MGETTY_LOG=C:\\MG"};
    fake_.system.year = 2027;
    fake_.system.line_end = "\n";
    fake_.system.stdin_console = false;
    for (const char* dir :
         {"C:\\BBS", "C:\\SPOOL", "C:\\SPOOL\\LOG", "C:\\MG"}) {
      fake_.disk.AddDirectory(dir);
    }
  }
  int Run(const Text& tail) {
    fake_.system.tail = tail;
    return RunProgram(runtime_);
  }
  // Failed attempts are listed too, so a test can see which path a run tried. The list covers the
  // runs of the test so far, in order.
  std::vector<std::string> Opens() const {
    std::vector<std::string> opens;
    for (const std::string& entry : fake_.disk.log) {
      if (entry.rfind("open ", 0) == 0) opens.push_back(entry);
    }
    return opens;
  }
  // The six fields as the record holds them.
  void ExpectRecord(const Text& name, const Text& id, const Text& date,
                    const Text& time) {
    // Checked before the lookup, because operator[] on a map would add an empty file under that
    // name. A failed ASSERT ends this helper, not the calling test.
    ASSERT_EQ(fake_.disk.files.count(kRecord), 1u);
    const Text& record = fake_.disk.files[kRecord];
    // The offsets below reach byte 199, and substr throws when it starts past the end, so the size
    // is settled first. The four slots start 41 bytes apart (14, 55, 96, 137): a length byte and
    // room for 40 bytes.
    ASSERT_EQ(record.size(), 202u);
    EXPECT_EQ(Slot(record, 14), id);
    EXPECT_EQ(Slot(record, 55), "Finished");
    EXPECT_EQ(Slot(record, 96), "");
    EXPECT_EQ(Slot(record, 137), name);
    EXPECT_EQ(record.substr(179, 5), time);
    EXPECT_EQ(record.substr(191, 5), date);
    EXPECT_EQ(record.substr(196, 4), "2027");
  }

  // The order of declaration matters: console_ is built from fake_, and runtime_ from the three
  // members before it, so they must be built first and destroyed after it.
  FakePlatform fake_;
  Console console_{fake_.platform};
  OpenFiles files_;
  Runtime runtime_{fake_.platform, console_, files_};
};

TEST_F(ReceiversProgramTest, HylafaxNewestReceptionBecomesTheRecord) {
  // The newest reception is not the last line: a CALL line and a line of no known format follow
  // it, and just the latter counts as skipped.
  fake_.disk.AddFile("C:\\SPOOL\\LOG\\XFERFAXLOG",
                     kCall + "\n" + kRecv + "\n" + kCall + "\nnot a line\n");
  EXPECT_EQ(Run(" --from hylafax 01\r"), 0);
  ExpectRecord("fax000000001", "+1 212 555 0147", "01-02", "02:39");
  EXPECT_EQ(Opens().front(), "open C:\\SPOOL\\LOG\\XFERFAXLOG 0 0");
  // The run's own line, after the screen.
  EXPECT_EQ(fake_.system.stderr_bytes, "");
  EXPECT_NE(fake_.system.stdout_bytes.find(
                "Skipped 1 line of the hylafax log not of its format\n"),
            std::string::npos)
      << fake_.system.stdout_bytes;
}

TEST_F(ReceiversProgramTest, HylafaxDefaultSpoolWithoutTheVariable) {
  fake_.system.environment = {"MCMAIL=C:\\BBS"};
  // C:\VAR is not there: path not found.
  EXPECT_EQ(Run(" --from hylafax 01\r"), 76);
  EXPECT_EQ(Opens().front(),
            "open C:\\VAR\\SPOOL\\HYLAFAX\\LOG\\XFERFAXLOG 0 0");
}

TEST_F(ReceiversProgramTest, HylafaxDeviceKeepsThatModemsLines) {
  fake_.disk.AddFile("C:\\SPOOL\\LOG\\XFERFAXLOG", kRecv + "\n" + kCall + "\n");
  EXPECT_EQ(Run(" --from hylafax --device ttyS0 01\r"), kInputPastEnd);
  EXPECT_EQ(fake_.disk.files.count(kRecord), 0u);
  EXPECT_EQ(Run(" --from hylafax --device ttyFSB 01\r"), 0);
  ExpectRecord("fax000000001", "+1 212 555 0147", "01-02", "02:39");
  // The search covers both runs, since nothing clears the output between them, and "kipped"
  // matches a large or a small S. Lines of another device are left out without being counted.
  EXPECT_EQ(fake_.system.stdout_bytes.find("kipped"), std::string::npos);
}

TEST_F(ReceiversProgramTest, MgettyReadsTheLogOfTheDevice) {
  fake_.disk.AddFile("C:\\MG\\MG_TTYS1.LOG",
                     "\n--\n01/02 02:43:00 yS1  mgetty: 1.2.1\n" + kFax +
                         "\n01/02 02:44:01 yS1  waiting...");
  EXPECT_EQ(Run(" --from mgetty --device ttyS1 01\r"), 0);
  ExpectRecord("024400.28541", "+1 212 555 0147", "01-02", "02:44");
  EXPECT_EQ(Opens().front(), "open C:\\MG\\MG_TTYS1.LOG 0 0");
  // For mgetty the empty line, the "--" and the lines that report no fax are passed over without a
  // count.
  EXPECT_EQ(fake_.system.stdout_bytes.find("kipped"), std::string::npos);
}

TEST_F(ReceiversProgramTest, MgettyDefaultDeviceIsTtyS0) {
  // C:\MG exists but holds no such log, hence 53 and not the 76 of a missing directory.
  EXPECT_EQ(Run(" --from mgetty 01\r"), 53);
  EXPECT_EQ(Opens().front(), "open C:\\MG\\MG_TTYS0.LOG 0 0");
}

// A log without a reception fails as an empty FAXIN.LOG does: 62, and no
// Lastuser file is made.
TEST_F(ReceiversProgramTest, NoReceptionIsInputPastEnd) {
  fake_.disk.AddFile("C:\\SPOOL\\LOG\\XFERFAXLOG", kCall + "\n");
  fake_.disk.AddFile("C:\\MG\\MG_TTYS0.LOG", "01/02 02:43:00 yS0  mgetty\n");
  EXPECT_EQ(Run(" --from hylafax 01\r"), kInputPastEnd);
  EXPECT_EQ(Run(" --from mgetty 01\r"), kInputPastEnd);
  EXPECT_EQ(fake_.disk.files.count(kRecord), 0u);
  // Both failed runs must have closed their log, in the runtime's own table and on the fake disk.
  EXPECT_FALSE(files_.AnyOpen());
  EXPECT_EQ(fake_.disk.OpenHandles(), 0);
}

TEST_F(ReceiversProgramTest, DryRunLineCountsTheSkippedLines) {
  fake_.disk.AddFile("C:\\SPOOL\\LOG\\XFERFAXLOG", "x\n" + kRecv + "\ny\n");
  fake_.system.stdout_console = false;
  EXPECT_EQ(Run(" --dry-run --from hylafax 01\r"), 0);
  EXPECT_EQ(fake_.disk.files.count(kRecord), 0u);
  // In a dry run the count joins the one line, with a small s; the lines x and y make it 2.
  EXPECT_NE(fake_.system.stdout_bytes.find(
                "would create C:\\BBS\\MCMAIL1.INH with record 1 (202 bytes); "
                "skipped 2 lines of the hylafax log not of its format"),
            std::string::npos)
      << fake_.system.stdout_bytes;
}

// A catch-up from a receiver's log: the receptions after the last one the
// file holds, matched on their six fields, each once; then nothing more.
// Lines not of the log's format are counted on the run's own line.
TEST_F(ReceiversProgramTest, ACatchUpFromAReceiversLogTakesEachReceptionOnce) {
  // Builds a reception that differs from kRecv only in its number, so the records differ only in
  // their name. For 10, "0000000010" keeps its last nine digits, 000000010.
  auto recv = [](int n) {
    Text line = kRecv;
    const Text id = "00000000" + std::to_string(n);
    line.replace(line.find("000000001"), 9, id.substr(id.size() - 9));
    line.replace(line.find("fax000000001"), 12,
                 "fax" + id.substr(id.size() - 9));
    return line;
  };
  Text log = recv(1) + "\n" + kCall + "\n";
  const Text path = "C:\\SPOOL\\LOG\\XFERFAXLOG";
  fake_.disk.AddFile(path, log);
  ASSERT_EQ(Run(" --from hylafax --catch-up 01\r"), 0);
  const size_t one = fake_.disk.files[kRecord].size();
  EXPECT_EQ(one, 202u);
  log += recv(2) + "\nnot a line of the log\n" + recv(3) + "\n" + kCall + "\n";
  fake_.disk.files[path] = log;
  // Cleared so that the search below sees the second run's line alone.
  fake_.system.stdout_bytes.clear();
  ASSERT_EQ(Run(" --catch-up --from=hylafax 01\r"), 0);
  const Text& file = fake_.disk.files[kRecord];
  // Record 1 stays and receptions 2 and 3 are added: 3 times 202 is 606 bytes.
  ASSERT_EQ(file.size(), 3 * one);
  EXPECT_NE(file.find("fax000000002"), Text::npos);
  EXPECT_LT(file.find("fax000000002"), file.find("fax000000003"));
  EXPECT_NE(fake_.system.stdout_bytes.find(
                "Caught up: records 2 to 3 (2 faxes) appended to "
                "C:\\BBS\\MCMAIL1.INH after record 1, the fax of the log's "
                "reception 1; skipped 1 line of the hylafax log not of its "
                "format\n"),
            Text::npos)
      << fake_.system.stdout_bytes;
  // The log has not changed since the second run, so nothing may be appended.
  ASSERT_EQ(Run(" --catch-up --from hylafax 01\r"), 0);
  EXPECT_EQ(fake_.disk.files[kRecord].size(), 3 * one);
}

}  // namespace
}  // namespace trovane
