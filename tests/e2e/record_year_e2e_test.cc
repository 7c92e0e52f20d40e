// The year the real program writes after a fax's date: that of the latest
// day with its month and day that is not after today, in the run's own
// time zone; a Field1 that is no such date keeps today's year. On the real
// date, and on dates of the test's choosing through a preloaded clock
// (tests/e2e/shim/clock_shim.cc).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "run_binary.h"
#include "transfer_files.h"

namespace trovane::e2e {
namespace {

// The preloaded time(2) needs the C library's own loader rules: a
// sanitizer's runtime must come first, and refuses it.
#if defined(TROVANE_CLOCK_SHIM) && !defined(TROVANE_SHARED_RUNTIME)
constexpr const char* kClockShim = TROVANE_CLOCK_SHIM;
#else
constexpr const char* kClockShim = nullptr;
#endif

// The sample line with another date in its columns 1-5.
std::string LineOf(const std::string& field1) {
  return field1 + kSampleLine.substr(5);
}

// A transfer and a listing of the log whose last line has `field1`, with
// `env` added to the run's; the year of the record written, and the
// listing's line of it.
struct YearRun {
  std::string year;
  std::string listed;
};

YearRun RunOn(const std::string& field1, const std::vector<std::string>& env) {
  TransferDirs dirs;
  dirs.WriteLog(SampleLog() + LineOf(field1) + "\r\n");
  RunOptions options = dirs.Options();
  options.env.insert(options.env.end(), env.begin(), env.end());
  const RunResult run = RunTrovane(options);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  const std::string record = ReadFile(dirs.lastuser());
  EXPECT_EQ(record.size(), 202u) << field1;
  YearRun result;
  result.year = record.size() == 202 ? record.substr(196, 4) : "";
  options.args = {"--list", "01"};
  const RunResult list = RunTrovane(options);
  EXPECT_EQ(list.exit_code, 0) << list.Describe();
  result.listed = list.out;
  return result;
}

// A fax of 31 December is of the year gone, but on 31 December itself;
// one of 1 January is always of this year. Today as the run sees it in
// UTC, which it is told is its zone.
TEST(RecordYearE2eTest, TheLastDayOfTheYearOnTheRealDate) {
  using namespace std::chrono;
  const year_month_day today(floor<days>(system_clock::now()));
  const bool new_years_eve = today.month() == December && today.day() == 31d;
  const int this_year = int(today.year());
  const YearRun december = RunOn("12-31", {"TZ=UTC0"});
  const int december_year = new_years_eve ? this_year : this_year - 1;
  // Midnight may come between the reading of the date here and the run's.
  const YearRun january = RunOn("01-01", {"TZ=UTC0"});
  const year_month_day after(floor<days>(system_clock::now()));
  if (after != today) GTEST_SKIP() << "the date changed during the test";
  EXPECT_EQ(december.year, std::to_string(december_year));
  EXPECT_NE(december.listed.find(" 12-31 " + std::to_string(december_year) +
                                 "  14:05 "),
            std::string::npos)
      << december.listed;
  EXPECT_EQ(january.year, std::to_string(this_year));
}

struct DayCase {
  const char* name;
  long now;          // seconds since 1970, UTC
  const char* zone;  // TZ
  const char* field1;
  const char* year;
};

class RecordYearOnADayE2eTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(RecordYearOnADayE2eTest, WritesTheFaxsYear) {
  if (kClockShim == nullptr) {
    GTEST_SKIP() << "no preloaded time(2) in this build (a sanitizer build?)";
  }
  const DayCase& c = GetParam();
  const YearRun run =
      RunOn(c.field1, {std::string("LD_PRELOAD=") + kClockShim,
                       "TROVANE_SHIM_NOW=" + std::to_string(c.now),
                       std::string("TZ=") + c.zone});
  EXPECT_EQ(run.year, c.year);
  EXPECT_NE(run.listed.find(std::string(" ") + c.field1 + " " + c.year + " "),
            std::string::npos)
      << run.listed;
}

// 2027-01-02 12:00 UTC.
constexpr long kSecondOfJanuary = 1798891200;
// 2026-12-31 12:00 UTC: 2027-01-01 02:00 fourteen hours east.
constexpr long kNewYearsEve = 1798718400;
// 2027-01-01 00:30 UTC: 2026-12-31 12:30 twelve hours west.
constexpr long kNewYearsNight = 1798763400;
// 2028-02-29 12:00 UTC.
constexpr long kLeapDay = 1835438400;

INSTANTIATE_TEST_SUITE_P(
    Days, RecordYearOnADayE2eTest,
    ::testing::Values(
        DayCase{"DecemberFaxInJanuary", kSecondOfJanuary, "UTC0", "12-21",
                "2026"},
        DayCase{"Today", kSecondOfJanuary, "UTC0", "01-02", "2027"},
        DayCase{"Tomorrow", kSecondOfJanuary, "UTC0", "01-03", "2026"},
        DayCase{"LeapDayInACommonYear", kSecondOfJanuary, "UTC0", "02-29",
                "2024"},
        DayCase{"LeapDay", kLeapDay, "UTC0", "02-29", "2028"},
        DayCase{"NoDate", kSecondOfJanuary, "UTC0", "13-01", "2027"},
        // The zone's date, not UTC's.
        DayCase{"NewYearEastOfUtc", kNewYearsEve, "<+14>-14", "01-01", "2027"},
        DayCase{"OldYearEastOfUtc", kNewYearsEve, "<+14>-14", "12-31", "2026"},
        DayCase{"NewYearInUtc", kNewYearsEve, "UTC0", "01-01", "2026"},
        DayCase{"OldYearWestOfUtc", kNewYearsNight, "<-12>12", "12-31", "2026"},
        DayCase{"NewYearsDayWestOfUtc", kNewYearsNight, "<-12>12", "01-01",
                "2026"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovane::e2e
