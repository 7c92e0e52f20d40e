// What the tests of the Lastuser file share: one run's machine on the fake
// platform, the file's names and the disk log lines of its opening, and
// sample file contents.
#ifndef TROVANE_LASTUSER_LASTUSER_FILE_TEST_WORLD_H_
#define TROVANE_LASTUSER_LASTUSER_FILE_TEST_WORLD_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "console/console.h"
#include "faxlog/log_fields.h"
#include "lastuser/lastuser_file.h"
#include "runtime/close.h"
#include "runtime/open_file.h"
#include "tests/support/expect_failure.h"
#include "tests/support/fake_platform.h"

namespace trovane::testing {

inline const Text kPath = "C:\\BBS\\Mcmail1.Inh";
inline const Text kPrepared = "C:\\BBS\\MCMAIL1.INH";
// What the fake disk logs for the opens and the creation of that file.
inline const std::string kOpenReadWrite = "open " + kPrepared + " 2 2";
inline const std::string kOpenWriteOnly = "open " + kPrepared + " 1 2";
inline const std::string kCreate = "create " + kPrepared;
inline const std::string kDelete = "delete " + kPrepared;

// The machine, the console and the open files of one run.
struct World {
  World() { fake.disk.AddDirectory("C:\\BBS"); }
  FakePlatform fake;
  Console console{fake.platform};
  OpenFiles files;
  Runtime runtime{fake.platform, console, files};

  // The number OpenLastuserFile raises, 0 when it returns.
  int Open(const Text& path = kPath) {
    return testing::RaisedNumber(kSiteOpenLastuser,
                                 [&] { OpenLastuserFile(runtime, path); });
  }
  // The number the close at the end of the run raises, 0 when it succeeds.
  int CloseAllFiles() {
    return testing::RaisedNumber(kSiteCloseAll,
                                 [&] { CloseAll(runtime, kSiteCloseAll); });
  }
};

inline LogFields SampleFields() {
  LogFields f;
  f.Field33 = "5551234";
  f.Field46 = "ACME FAX";
  f.Field72 = "3";
  f.Field18 = "14400";
  f.Field1 = "12:34";
  f.Field7 = "05/06";
  return f;
}

// Bytes that show where each one came from: 'A'..'Z' by offset.
inline Text Pattern(size_t n) {
  Text text;
  for (size_t i = 0; i < n; ++i) text += char('A' + i % 26);
  return text;
}

inline Text WithMarks(size_t n, std::vector<size_t> marks) {
  Text text = Pattern(n);
  for (size_t at : marks) text[at] = '\x1A';
  return text;
}

}  // namespace trovane::testing

#endif  // TROVANE_LASTUSER_LASTUSER_FILE_TEST_WORLD_H_
