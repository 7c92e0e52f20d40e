// The disk contract on the DOS disk, in DOSBox: DISKCHK runs every case of
// the table and writes one line for each.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "dosbox.h"
#include "tests/support/disk_contract.h"

namespace trovane::dos_test {
namespace {

TEST(DosDiskContract, EveryCaseDosBoxCanShowHolds) {
  DosMachine dos;
  dos.Install({"DISKCHK.EXE"});
  DosRun run = dos.Run({"DISKCHK > DC.TXT"});
  ASSERT_TRUE(run.finished);
  std::string report = dos.Get("DC.TXT").value_or("");
  ASSERT_NE(report.find("\r\nend\r\n"), std::string::npos) << report;

  // What DOSBox cannot show: it keeps no sharing modes, never fills a
  // drive, and its commit (68h) leaves the bytes in its own buffers until
  // the close. Their lines are shown, not judged; every other case must
  // hold.
  const std::set<std::string> not_in_dosbox = {
      "HeldDenyWriteIsRefusedAfterTheWait", "DeleteOfAHeldFileIsRefused",
      "AFullDiskTakesAShortWrite", "CommitPutsTheBytesOnTheDisk"};
  for (const contract::DiskCase& which : contract::DiskContract()) {
    SCOPED_TRACE(which.name);
    std::string name = which.name;
    if (not_in_dosbox.count(name)) {
      size_t line = report.find(" " + name);
      ASSERT_NE(line, std::string::npos) << report;
      size_t start = report.rfind("\r\n", line);
      start = start == std::string::npos ? 0 : start + 2;
      std::cout << "DOSBox: "
                << report.substr(start, report.find("\r\n", line) - start)
                << "\n";
    } else {
      EXPECT_NE(report.find("held " + name + "\r\n"), std::string::npos)
          << report;
    }
  }
}

}  // namespace
}  // namespace trovane::dos_test
