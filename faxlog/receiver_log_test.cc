/*
 * Runs ReadReceiverLog over logs held by a fake disk and checks the counts, the newest sender's
 * ID, what the sink receives and what stays open. A test builds its own World, puts a log on its
 * disk unless the log is to be missing, and reads it through World::Read. Sample receptions carry
 * their number in the sender's ID, so a result shows which line it came from.
 */
#include "faxlog/receiver_log.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "base/messages.h"
#include "console/console.h"
#include "faxlog/hylafax_log.h"
#include "faxlog/mgetty_log.h"
#include "runtime/open_file.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane {
namespace {

using testing::DosCode;
using testing::FakePlatform;

// A RECV line of modem `modem` with commid `n`, and its CALL line.
Text Recv(const Text& n, const Text& modem = "ttyS0",
          const Text& time = "10:00") {
  // `n` also goes into the file name and the ID, so Recv("2") comes back with Field46 "ID 2". The
  // time defaults to the same 10:00, so a reception is the newest by its place in the log, not by
  // its time.
  return "03/04/27 " + time + "\tRECV\t" + n + "\t" + modem + "\trecvq/fax" +
         n + ".tif\t\"\"\tfax\t\"+1 555 0100\"\t\"ID " + n +
         "\"\t2105385\t1\t0:00:20\t0:00:20\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"";
}
// A line of the log's format that is no reception, so it must raise neither count.
Text Call(const Text& n, const Text& modem = "ttyS0") {
  return "03/04/27 10:01\tCALL\t" + n + "\t" + modem +
         "\t\t\"\"\tfax\t\"+1 555 0100\"\t\"\"\t0\t0\t0:00:24\t0:00:24\t\"\"";
}
const Text kFax =
    "03/04 10:00:05 ##### fax dev=ttyS0, pid=77, caller='5', name='N', "
    "id='ID 77', +FHNG=000, pages=1/0, time=00:00:21";

const Text kLog = "C:\\SPOOL\\LOG\\XFERFAXLOG";

// Members are initialised in this order: console needs fake, and runtime needs all three above it.
struct World {
  World() {
    // With the directories in place, a log that was not added fails as file not found (53).
    fake.disk.AddDirectory("C:\\SPOOL");
    fake.disk.AddDirectory("C:\\SPOOL\\LOG");
  }
  FakePlatform fake;
  Console console{fake.platform};
  OpenFiles files;
  Runtime runtime{fake.platform, console, files};
  ReceiverLog Read(ReceptionOfLine reception = HylafaxReception,
                   const Text& device = "", ReceptionSink* sink = nullptr) {
    // The path must match kLog, where the tests put the file.
    return ReadReceiverLog(runtime, "HYLAFAX", "C:\\SPOOL\\LOG\\XFERFAXLOG",
                           reception, device, sink);
  }
};

struct Case {
  const char* name;
  Text log;
  // Empty takes every modem's receptions; the mgetty form ignores it.
  Text device;
  bool mgetty;
  int64_t receptions;
  int64_t malformed;
  Text newest_id;  // Field46 of the newest reception
};

// gtest finds this through Case's namespace, so it must stay there; without it a failing case
// prints as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ReadReceiverLogTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadReceiverLogTest, FindsTheNewestReception) {
  const Case& c = GetParam();
  World world;
  world.fake.disk.AddFile(kLog, c.log);
  ReceiverLog got;
  trovane::Outcome read = Attempt([&] {
    got = world.Read(c.mgetty ? MgettyReceptionOnDevice : HylafaxReception,
                     c.device);
  });
  ASSERT_TRUE(read.done()) << read.number;
  EXPECT_EQ(got.receptions, c.receptions);
  EXPECT_EQ(got.malformed, c.malformed);
  EXPECT_EQ(got.newest.Field46, c.newest_id);
  // A completed read must leave nothing open, either in the program's own table or on the disk.
  EXPECT_FALSE(world.files.AnyOpen());
  EXPECT_EQ(world.fake.disk.OpenHandles(), 0);
}

// One byte over the limit: 4096 bytes are held and the 4097th marks the line as too long.
const Text kLong(kReceiverLineLimit + 1, 'x');

// kFax and kLong must stay defined above this table, as objects in one file are initialised in
// order. In MalformedLinesCounted the 3 are the two garbage lines and the empty line between them.
// In LongReceptionIsMalformed the second RECV line runs past the limit, so it adds to malformed
// and "ID 1" stays the newest.
const Case kCases[] = {
    {"ReceptionThenItsCall", Recv("1") + "\n" + Call("1") + "\n", "", false, 1,
     0, "ID 1"},
    {"NewestIsTheLast",
     Recv("1") + "\n" + Call("1") + "\n" + Recv("2") + "\n" + Call("2") + "\n",
     "", false, 2, 0, "ID 2"},
    {"NoLineEndAtTheEnd", Call("1") + "\n" + Recv("2"), "", false, 1, 0,
     "ID 2"},
    {"CarriageReturnsDropped", Recv("1") + "\r\n" + Call("1") + "\r\n", "",
     false, 1, 0, "ID 1"},
    {"MalformedLinesCounted",
     "garbage\n" + Recv("1") + "\n\nmore garbage\n" + Call("1") + "\n", "",
     false, 1, 3, "ID 1"},
    {"LineOverTheLimitIsMalformed", Recv("1") + "\n" + kLong + "\n", "", false,
     1, 1, "ID 1"},
    {"LineOverTheLimitWithoutEnd", Recv("1") + "\n" + kLong, "", false, 1, 1,
     "ID 1"},
    {"LongReceptionIsMalformed", Recv("1") + "\n" + Recv("2") + kLong + "\n",
     "", false, 1, 1, "ID 1"},
    {"LongLineOfTheLogIsSkipped",
     kFax + "\n03/04 10:00:06 yS0  frame: " + kLong + "\n", "", true, 1, 0,
     "ID 77"},
    {"TheModemAskedFor",
     Recv("1", "ttyS1") + "\n" + Recv("2", "ttyS0") + "\n" +
         Recv("3", "ttyS1") + "\n",
     "ttyS0", false, 1, 0, "ID 2"},
    {"AnyModem",
     Recv("1", "ttyS1") + "\n" + Recv("2", "ttyS0") + "\n" +
         Recv("3", "ttyS1") + "\n",
     "", false, 3, 0, "ID 3"},
    {"MgettyLineEndsBeforeTheNext",
     "\n--\n03/04 10:00:00 yS0  mgetty: 1.2.1\n" + kFax +
         "\n03/04 10:00:06 yS0  waiting...",
     "", true, 1, 0, "ID 77"},
};

INSTANTIATE_TEST_SUITE_P(Logs, ReadReceiverLogTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // gtest takes only letters, digits and underscores here, and no name
                           // twice.
                           return info.param.name;
                         });

TEST(ReadReceiverLogTest, EveryReceptionGoesToTheSinkOldestFirst) {
  struct Ids final : ReceptionSink {
    void Reception(const LogFields& fields) override {
      // Copied, because the reader moves the fields away once this call returns.
      ids.push_back(fields.Field46);
    }
    std::vector<Text> ids;
  } sink;
  World world;
  world.fake.disk.AddFile(
      kLog, Recv("1") + "\n" + Call("1") + "\n" + Recv("2") + "\n");
  ASSERT_TRUE(Attempt([&] { world.Read(HylafaxReception, "", &sink); }).done());
  EXPECT_EQ(sink.ids, (std::vector<Text>{"ID 1", "ID 2"}));
}

// A log without a reception fails as an empty FAXIN.LOG does, with the log
// still open for the fatal stop to close.
struct NoReceptionCase {
  const char* name;
  Text log;
  Text device;
};

void PrintTo(const NoReceptionCase& c, std::ostream* os) {
  *os << c.name;
}

class NoReceptionTest : public ::testing::TestWithParam<NoReceptionCase> {};

TEST_P(NoReceptionTest, IsInputPastEnd) {
  World world;
  world.fake.disk.AddFile(kLog, GetParam().log);
  EXPECT_FAILURE(kInputPastEnd, kSiteReadLine,
                 [&] { world.Read(HylafaxReception, GetParam().device); });
  EXPECT_TRUE(world.files.log.open);
}

// Empty reaches the end without a single line; the others have lines, but none that counts as a
// reception on the device asked for.
INSTANTIATE_TEST_SUITE_P(
    Logs, NoReceptionTest,
    ::testing::Values(NoReceptionCase{"Empty", "", ""},
                      NoReceptionCase{"CallsOnly", Call("1") + "\n", ""},
                      NoReceptionCase{"Garbage", "x\ny\n", ""},
                      NoReceptionCase{"OtherModemOnly", Recv("1") + "\n",
                                      "ttyS1"}),
    [](const ::testing::TestParamInfo<NoReceptionCase>& info) {
      return info.param.name;
    });

TEST(ReadReceiverLogTest, MissingLogIsFileNotFound) {
  World world;
  EXPECT_FAILURE(53, kSiteReadFaxLog, [&] { world.Read(); });
  // The open fails before files.log takes a handle, so nothing is left to close.
  EXPECT_FALSE(world.files.AnyOpen());
}

TEST(ReadReceiverLogTest, ReadRefusedIsReported) {
  World world;
  world.fake.disk.AddFile(kLog, Recv("1") + "\n");
  world.fake.disk.always[testing::FakeDisk::kRead] = DosCode(0x05);
  // Any number but 0 will do; what matters is the site, which is kSiteReadLine for a read and
  // kSiteReadFaxLog for an open.
  EXPECT_NE(testing::RaisedNumber(kSiteReadLine, [&] { world.Read(); }), 0);
}

TEST(ReadReceiverLogTest, SmallBlocksSplitLinesAnywhere) {
  // Lines cut across reads are whole lines all the same.
  for (size_t block : {1u, 2u, 3u, 7u, 64u}) {
    World world;
    world.fake.disk.block_size = block;
    // In blocks of 1 a CR and its LF come in separate reads; in blocks of 7 the first read holds
    // "junk", its line end and the next line's first byte. The last line has no LF and counts only
    // through Finish.
    world.fake.disk.AddFile(
        kLog, "junk\r\n" + Recv("1") + "\r\n" + Call("1") + "\r\n" + Recv("2"));
    ReceiverLog got;
    ASSERT_TRUE(Attempt([&] { got = world.Read(); }).done()) << block;
    EXPECT_EQ(got.receptions, 2) << block;
    EXPECT_EQ(got.malformed, 1) << block;
    EXPECT_EQ(got.newest.Field46, "ID 2") << block;
  }
}

}  // namespace
}  // namespace trovane
