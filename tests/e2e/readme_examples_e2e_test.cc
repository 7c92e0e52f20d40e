// The README's --list example read back: a Lastuser file made by two
// transfers from examples/FAXIN.LOG (its first five lines, then all six),
// listed, gives the README's lines, the year being the one the records
// carry. So the README names each field by what the log holds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

std::string Source(const std::string& relative) {
  return ReadFile(std::string(TROVANE_SOURCE_DIR) + "/" + relative);
}

// The indented lines right after the README's "$ ... trovane --list 01".
std::vector<std::string> ReadmeListing() {
  std::istringstream readme(Source("README.md"));
  std::vector<std::string> lines;
  std::string line;
  bool in_example = false;
  while (std::getline(readme, line)) {
    if (!in_example) {
      in_example = line.rfind("    $ ", 0) == 0 &&
                   line.find("trovane --list 01") != std::string::npos;
      continue;
    }
    if (line.rfind("    ", 0) != 0) break;
    lines.push_back(line.substr(4));
  }
  return lines;
}

// The log's first `count` lines, CR LF after each.
std::string FirstLines(const std::string& log, int count) {
  size_t end = 0;
  for (int i = 0; i < count; ++i) end = log.find("\r\n", end) + 2;
  return log.substr(0, end);
}

TEST(ReadmeExamplesE2eTest, ListingOfTheExampleLogIsTheReadmes) {
  const std::vector<std::string> example = ReadmeListing();
  ASSERT_EQ(example.size(), 2u) << "the README's --list example";
  const std::string log = Source("examples/FAXIN.LOG");
  TransferDirs dirs;
  dirs.WriteLog(FirstLines(log, 5));
  ASSERT_EQ(RunTrovane(dirs.Options()).exit_code, 0);
  dirs.WriteLog(log);
  ASSERT_EQ(RunTrovane(dirs.Options()).exit_code, 0);
  const std::string records = ReadFile(dirs.lastuser());
  ASSERT_EQ(records.size(), 404u);

  RunOptions list = dirs.Options();
  list.args = {"--list", "01"};
  list.env.push_back("LANG=C");
  const RunResult run = RunTrovane(list);
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  std::string expected;
  for (size_t i = 0; i < example.size(); ++i) {
    // The year the README shows is the one of the day it was written.
    std::string line = example[i];
    const size_t year = line.find(" 2026 ");
    ASSERT_NE(year, std::string::npos) << line;
    line.replace(year + 1, 4, records.substr(202 * i + 196, 4));
    expected += line + "\n";
  }
  EXPECT_EQ(run.out, expected);
}

}  // namespace
}  // namespace trovane::e2e
