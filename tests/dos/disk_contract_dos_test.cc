// The disk contract on the DOS disk, in DOSBox: DISKCHK runs every case of
// the table and writes one line for each.
#include <gtest/gtest.h>

#include <iostream>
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

  // A case the bench cannot set up in DOSBox (it keeps no sharing modes
  // and never fills a drive) says so with its reason, which is shown.
  // DOSBox's commit (68h) leaves the bytes in its own buffers until the
  // close, so that case's line is shown, not judged. Every other case
  // must hold.
  const std::string unjudged = "CommitPutsTheBytesOnTheDisk";
  for (const contract::DiskCase& which : contract::DiskContract()) {
    SCOPED_TRACE(which.name);
    std::string name = which.name;
    size_t line = report.find(" " + name);
    ASSERT_NE(line, std::string::npos) << report;
    size_t start = report.rfind("\r\n", line);
    start = start == std::string::npos ? 0 : start + 2;
    std::string verdict =
        report.substr(start, report.find("\r\n", line) - start);
    if (name == unjudged || verdict.rfind("not shown ", 0) == 0) {
      std::cout << "DOSBox: " << verdict << "\n";
    } else {
      EXPECT_EQ(verdict, "held " + name) << report;
    }
  }
}

}  // namespace
}  // namespace trovane::dos_test
