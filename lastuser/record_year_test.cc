#include "lastuser/record_year.h"

#include <gtest/gtest.h>

namespace trovane {
namespace {

struct YearCase {
  Text field1;
  CalendarDate today;
  int year;
};

TEST(RecordYearTest, TheLatestSuchDateNotAfterToday) {
  const YearCase cases[] = {
      // Across New Year: last year's December, this year's January.
      {"12-31", {2027, 1, 1}, 2026},
      {"12-21", {2027, 1, 2}, 2026},
      {"01-01", {2026, 12, 31}, 2026},
      {"12-31", {2026, 12, 31}, 2026},
      // Today's own date is this year's; tomorrow's was last year's.
      {"01-02", {2027, 1, 2}, 2027},
      {"01-03", {2027, 1, 2}, 2026},
      {"01-01", {2027, 1, 1}, 2027},
      {"01-02", {2027, 1, 1}, 2026},
      {"06-15", {2026, 6, 15}, 2026},
      {"06-16", {2026, 6, 15}, 2025},
      {"07-14", {2026, 6, 15}, 2025},
      {"05-31", {2026, 6, 15}, 2026},
      // The month decides before the day.
      {"05-31", {2026, 6, 1}, 2026},
      {"06-01", {2026, 5, 31}, 2025},
      // 29 February: the last leap year whose 29 February is not after
      // today.
      {"02-29", {2027, 1, 2}, 2024},
      {"02-29", {2028, 2, 29}, 2028},
      {"02-29", {2028, 2, 28}, 2024},
      {"02-29", {2028, 3, 1}, 2028},
      {"02-29", {2024, 12, 31}, 2024},
      {"02-28", {2028, 2, 28}, 2028},
      {"03-01", {2028, 2, 29}, 2027},
      // 2100 is no leap year, 2000 was one.
      {"02-29", {2100, 3, 1}, 2096},
      {"02-29", {2000, 3, 1}, 2000},
      {"02-29", {1981, 6, 1}, 1980},
      // The last day of each month is a real one.
      {"04-30", {2026, 12, 31}, 2026},
      {"02-28", {2027, 1, 2}, 2026},
  };
  for (const YearCase& c : cases) {
    EXPECT_EQ(RecordYear(c.field1, c.today), c.year)
        << c.field1 << " on " << c.today.year << "-" << c.today.month << "-"
        << c.today.day;
  }
}

TEST(RecordYearTest, WhatIsNotADateOfBgfaxKeepsTodaysYear) {
  // On 2 January, where a real 12-21 would give last year.
  const CalendarDate today{2027, 1, 2};
  const Text fields[] = {
      "1-2",
      "13-01",
      "02-30",
      "00-10",
      "12-3x",
      "",
      "     ",
      "12-00",
      "04-31",
      "12-32",
      "12/21",
      "12 21",
      "1221 ",
      " 12-2",
      "12-211",
      "-1-01",
      "+1-01",
      "12--1",
      "x2-21",
      "12-2\x80",
      "\xB1"
      "2-21",
  };
  for (const Text& field1 : fields) {
    EXPECT_EQ(RecordYear(field1, today), 2027) << "[" << field1 << "]";
  }
}

}  // namespace
}  // namespace trovane
