// TROVANE.EXE under CRITRUN, which raises INT 24h at one of its file calls
// as DOS does: on its stack, with DOS's frame, for every row of the
// device-level table, with and without "fail" allowed (AH bit 3), on DOS
// 2.10, 3.0 and 5.0 as DOSBox reports them (VER SET). The handler must
// never come back to the raise (DOS's failing call), except to answer the
// raise of the buffer flush after a write-protected disk with "ignore";
// its first DOS call after leaving must be above 0Ch (59h from 3.0 on,
// 30h before); and the run must end as after any failure: the table's
// number as errorlevel, the report and the key prompt through function
// 06h, BREAK and INT 24h as they were before the run, the cursor shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../e2e/run_binary.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

struct Raise {
  const char* what;
  int function;  // the INT 21h function whose first call fails
  int code;      // the critical-error code, DI's low byte
  int ah;        // AH without the "fail allowed" bit
  int attribute;
  int number;  // the device-level table's number, the errorlevel
  const char* message;
  int oldest_major = 2;  // DOS 2.x refuses the Lastuser open before
};

// Disk errors: AH 36h, a read of the data area with retry and ignore
// allowed (37h a write); a character device: AH B0h and bit 15 of its
// attribute word. "Fail allowed" adds 08h.
const Raise kRaises[] = {
    {"write-protected", 0x3F, 0x00, 0x36, 0x0000, 70, "Permission denied"},
    {"invalid unit", 0x3F, 0x01, 0x36, 0x0000, 68, "Device unavailable"},
    {"disk not ready", 0x3F, 0x02, 0x36, 0x0000, 71, "Disk not ready"},
    {"device not ready", 0x3F, 0x02, 0xB0, 0x8000, 24, "Device timeout"},
    {"unknown media", 0x3F, 0x07, 0x36, 0x0000, 72, "Disk-media error"},
    {"unknown media, a device", 0x3F, 0x07, 0xB0, 0x8000, 57,
     "Device I/O error"},
    {"out of paper", 0x3F, 0x09, 0xB0, 0x8000, 27, "Out of paper"},
    {"write fault", 0x3F, 0x0A, 0x36, 0x0000, 25, "Device fault"},
    {"data error", 0x3F, 0x04, 0x36, 0x0000, 57, "Device I/O error"},
    {"general failure", 0x3F, 0x0C, 0x36, 0x0000, 57, "Device I/O error"},
    {"not ready at the log's open", 0x3D, 0x02, 0x36, 0x0000, 71,
     "Disk not ready"},
    {"write-protected at the record's write", 0x40, 0x00, 0x37, 0x0000, 70,
     "Permission denied", 3},
    {"write fault at the record's write", 0x40, 0x0A, 0x37, 0x0000, 25,
     "Device fault", 3},
};

struct Version {
  int major;
  int minor;
};
const Version kVersions[] = {{2, 10}, {3, 0}, {5, 0}};

std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

struct Outcome {
  unsigned errorlevel, end, returns, answer, flushes, flush_al, first, prompts,
      ended, break_state, vector, aborted;
  std::string kept;
};

std::optional<Outcome> Parse(const std::string& bytes) {
  size_t line_end = bytes.find("\r\n");
  if (line_end == std::string::npos) return std::nullopt;
  Outcome o;
  if (std::sscanf(
          bytes.substr(0, line_end).c_str(),
          "errorlevel %x end %x returns %x answer %x flush %x flushal "
          "%x first %x prompts %x ended %x break %x vector %x aborted %x",
          &o.errorlevel, &o.end, &o.returns, &o.answer, &o.flushes, &o.flush_al,
          &o.first, &o.prompts, &o.ended, &o.break_state, &o.vector,
          &o.aborted) != 12) {
    return std::nullopt;
  }
  o.kept = bytes.substr(line_end + 2);
  return o;
}

TEST(DosCriticalErrorRun, TheHandlerLeavesDosAndTheRunEndsWithItsReport) {
  const std::vector<std::string> programs{"TROVANE.EXE", "CRITRUN.EXE",
                                          "SCRDUMP.EXE"};
  if (!DosBoxAvailable(programs)) GTEST_SKIP() << DosBoxMissing(programs);
  const std::string log =
      e2e::ReadFile(std::string(TROVANE_SOURCE_DIR) + "/examples/FAXIN.LOG");
  std::vector<std::unique_ptr<DosMachine>> machines;
  std::vector<DosRun> runs(std::size(kVersions));
  std::vector<std::thread> threads;
  for (size_t v = 0; v < std::size(kVersions); ++v) {
    machines.push_back(std::make_unique<DosMachine>());
    DosMachine& dos = *machines[v];
    dos.Install(programs);
    dos.Put("BGFAX\\FAXIN.LOG", log);
    dos.MakeDirectory("MCMAIL");
    std::vector<std::string> batch{
        "VER SET " + std::to_string(kVersions[v].major) + " " +
            std::to_string(kVersions[v].minor),
        "SET BGFAX=C:\\BGFAX", "SET MCMAIL=C:\\MCMAIL"};
    for (size_t r = 0; r < std::size(kRaises); ++r) {
      const Raise& raise = kRaises[r];
      if (kVersions[v].major < raise.oldest_major) continue;
      for (int fail : {0, 8}) {
        batch.push_back("CRITRUN R" + std::to_string(r) + "_" +
                        std::to_string(fail) + ".TXT " + Hex(raise.function) +
                        " 1 " + Hex(raise.code) + " " + Hex(raise.ah | fail) +
                        " " + Hex(raise.attribute) + " C:\\TROVANE.EXE 01");
        batch.push_back("SCRDUMP S" + std::to_string(r) + "_" +
                        std::to_string(fail) + ".BIN");
      }
    }
    threads.emplace_back([&runs, &dos, v, batch] {
      runs[v] = dos.Run(batch, std::chrono::seconds(180));
    });
  }
  for (std::thread& t : threads) t.join();

  for (size_t v = 0; v < std::size(kVersions); ++v) {
    const Version& version = kVersions[v];
    SCOPED_TRACE("DOS " + std::to_string(version.major) + "." +
                 std::to_string(version.minor));
    ASSERT_TRUE(runs[v].finished);
    for (size_t r = 0; r < std::size(kRaises); ++r) {
      const Raise& raise = kRaises[r];
      if (version.major < raise.oldest_major) continue;
      for (int fail : {0, 8}) {
        SCOPED_TRACE(std::string(raise.what) + ", AH " + Hex(raise.ah | fail));
        const std::string name =
            "R" + std::to_string(r) + "_" + std::to_string(fail) + ".TXT";
        std::optional<Outcome> o = Parse(machines[v]->Get(name).value_or(""));
        ASSERT_TRUE(o.has_value()) << machines[v]->Get(name).value_or("none");
        // Never back to the failing call; its first call is above 0Ch.
        EXPECT_EQ(o->returns, 0u) << "answered " << o->answer;
        EXPECT_EQ(o->first, version.major >= 3 ? 0x59u : 0x30u);
        // The flush's raise, after 00h only, is answered "ignore".
        EXPECT_EQ(o->flushes, raise.code == 0 ? 1u : 0u);
        EXPECT_EQ(o->flush_al, 0u);
        // A normal end (not DOS's abort), with the table's number.
        EXPECT_EQ(o->end, 0u);
        EXPECT_EQ(o->aborted, 0u);
        EXPECT_EQ(o->errorlevel, unsigned(raise.number));
        EXPECT_EQ(o->ended, 1u);
        EXPECT_EQ(o->break_state, 1u);
        EXPECT_EQ(o->vector, 1u);
        EXPECT_EQ(o->prompts, 1u);
        const std::string report = std::string("\r\n") + raise.message +
                                   " in module TROVANE  at address ";
        EXPECT_EQ(o->kept.substr(0, report.size()), report) << o->kept;
        // The cursor shown again, as at any end.
        auto screen = ParseScreenDump(
            machines[v]
                ->Get("S" + name.substr(1, name.size() - 5) + ".BIN")
                .value_or(""));
        ASSERT_TRUE(screen.has_value());
        EXPECT_FALSE(screen->cursor_hidden);
        const std::string prompt = "\r\nHit any key to return to system\r\n";
        EXPECT_TRUE(o->kept.size() >= prompt.size() &&
                    o->kept.compare(o->kept.size() - prompt.size(),
                                    prompt.size(), prompt) == 0)
            << o->kept;
      }
    }
  }
}

}  // namespace
}  // namespace trovane::dos_test
