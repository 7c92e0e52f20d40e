// Where the linker put the DOS programs' objects, from the maps the DOS
// build writes beside each .EXE. Offset 0 of the data segment is where a
// null pointer points: an object there has an address the compiled code
// takes for none (TROVANE.EXE's "\r\n" there made --version raise outside
// any attempt and hang), so no program may have one there, whichever
// object the optimiser happens to place first.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "../e2e/run_binary.h"
#include "dosbox.h"

namespace trovane::dos_test {
namespace {

struct Placed {
  unsigned long address = 0;
  unsigned long size = 0;
  std::string what;
};

// Every input section of the output section `output` in a linker map, and
// what the script itself puts there (LONG and the like), in map order.
std::vector<Placed> InputSections(const std::string& map,
                                  const std::string& output) {
  std::vector<Placed> placed;
  std::istringstream lines(map);
  std::string line;
  bool inside = false;
  // A section's name, on a line of its own when it is long.
  std::string name;
  // "  0x00000004  0x2c file.o", after a line with the section's name when
  // that is long; a symbol's line has one number only.
  const std::regex entry(
      R"(^\s+(?:\S+\s+)?0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$)");
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      inside = line.compare(0, output.size() + 1, output + " ") == 0;
      continue;
    }
    std::smatch match;
    if (!inside) continue;
    if (!std::regex_match(line, match, entry)) {
      name = line;
      continue;
    }
    placed.push_back(Placed{std::stoul(match[1].str(), nullptr, 16),
                            std::stoul(match[2].str(), nullptr, 16),
                            name + " " + match[3].str()});
    name.clear();
  }
  return placed;
}

class DosLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DosLayoutTest, NoObjectLiesWhereANullPointerPoints) {
  const std::string path = DosProgram(std::string(GetParam()) + ".map");
  const std::string map = e2e::ReadFile(path);
  if (map.empty()) GTEST_SKIP() << "no DOS build: " << path;
  const std::vector<Placed> data = InputSections(map, ".data");
  ASSERT_FALSE(data.empty()) << path << ": no .data in the map";
  bool objects = false;
  for (const Placed& p : data) {
    if (p.size == 0 || p.what.find(" LONG ") != std::string::npos) continue;
    objects = true;
    EXPECT_NE(p.address, 0u) << path << ": an object at offset 0 of the "
                             << "data segment, from " << p.what;
  }
  EXPECT_TRUE(objects) << path << ": no object of .data found in the map";
  // In the code segment offset 0 is the entry, which no C++ names.
  const std::vector<Placed> code = InputSections(map, ".text");
  ASSERT_FALSE(code.empty()) << path << ": no .text in the map";
  EXPECT_EQ(code.front().address, 0u);
  EXPECT_NE(code.front().what.find("start.cc"), std::string::npos)
      << path << ": the code begins with " << code.front().what;
}

INSTANTIATE_TEST_SUITE_P(Programs, DosLayoutTest,
                         ::testing::Values("TROVANE", "TRV8086", "TRV286",
                                           "SCRDUMP", "KEYIN", "RTCHECK",
                                           "CRITCHK", "CRITRUN", "DISKCHK",
                                           "READ4K", "TICKS", "CONHOOK"));

}  // namespace
}  // namespace trovane::dos_test
