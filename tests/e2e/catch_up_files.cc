/*
 * Builds fax and caller log lines and the record text the tests expect from them. The expected
 * records are computed here except for their year, which comes from a real run of the program on a
 * scratch log, made once per date and then cached.
 */
#include "catch_up_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "run_binary.h"
#include "tmux_harness.h"
#include "transfer_files.h"

namespace trovane::e2e {

std::string FaxLine(int n, const std::string& date) {
  char day[8];
  // The day cycles: fax 3 is on 12-22, fax 4 back on 12-19.
  std::snprintf(day, sizeof day, "12-%02d", 19 + n % 4);
  char line[128];
  char id[24];
  std::snprintf(id, sizeof id, "+1 212 555 %04d", n % 10000);
  std::snprintf(line, sizeof line,
                "%s %02d:%02d 00:48%8d 14400 FAX%04d.FAX  %-20s %3d  Finished",
                date.empty() ? day : date.c_str(), (n / 60) % 24, n % 60,
                40000 + n, n % 10000, id, 1 + n % 20);
  return line;
}

std::string CallerLine(const std::string& date, const std::string& time) {
  std::string line = date + " " + time;
  // Padding to 45, then 71 characters starts the name in column 46 and Sysop in column 72.
  line.resize(45, ' ');
  line += "Joe Caller";
  line.resize(71, ' ');
  return line + "Sysop";
}

std::string LogOf(const std::vector<std::string>& lines) {
  std::string log;
  for (const std::string& line : lines) log += line + "\r\n";
  return log;
}

// The year of the record of a plain run on a log that ends in a line with
// that date; one run for each date.
std::string ProgramYear(const std::string& date) {
  static std::map<std::string, std::string> years;
  auto found = years.find(date);
  if (found != years.end()) return found->second;
  TransferDirs dirs;
  dirs.WriteLog(LogOf({FaxLine(0, date), FaxLine(1, date)}));
  const RunResult run = RunTrovane(dirs.Options());
  const std::string record = ReadFile(dirs.lastuser());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  std::string year =
      record.size() >= 6 ? record.substr(record.size() - 6, 4) : "none";
  years[date] = year;
  return year;
}

std::string Record(const std::string& line) {
  std::string record = RecordFor(line);
  // Needs a record of at least six characters; the last two stay as they are.
  return record.replace(record.size() - 6, 4, ProgramYear(line.substr(0, 5)));
}

std::string Records(const std::vector<std::string>& lines, size_t from,
                    size_t to) {
  std::string records;
  // The size check lets the default `to`, npos, mean the end.
  for (size_t i = from; i < lines.size() && i < to; ++i) {
    records += Record(lines[i]);
  }
  return records;
}

std::vector<std::string> Faxes(int from, int to) {
  std::vector<std::string> lines;
  for (int n = from; n <= to; ++n) lines.push_back(FaxLine(n));
  return lines;
}

std::string OnNewYear(int minute) {
  // Minute 1439 is 23:59; 1440 wraps to 00:00 and breaks the time order.
  return FaxLine(minute, "01-01");
}

}  // namespace trovane::e2e
