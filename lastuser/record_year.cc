#include "lastuser/record_year.h"

namespace trovane {

unsigned TwoDigits(const char* digits) {
  const unsigned tens = unsigned(digits[0] - '0');
  const unsigned ones = unsigned(digits[1] - '0');
  return tens > 9 || ones > 9 ? 100 : tens * 10 + ones;
}

bool ReadMonthDay(const Text& field1, unsigned* month, unsigned* day) {
  const char* const date = field1.data();
  if (field1.size() != 5 || date[2] != '-') return false;
  *month = TwoDigits(date);
  *day = TwoDigits(date + 3);
  // The most days each month has, February's in a leap year: 31 for the
  // odd months up to July and the even ones from August on. Worked out,
  // not a table: the DOS program keeps its constants in the data segment
  // its heap and stack share.
  const unsigned longest =
      *month == 2 ? 29 : 30 + ((*month ^ (*month >> 3)) & 1);
  return *month - 1 <= 11 && *day - 1 < longest;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int RecordYear(const Text& field1, const CalendarDate& today) {
  int year = today.year;
  unsigned month = 0, day = 0;
  if (!ReadMonthDay(field1, &month, &day)) return year;
  // Month and day as one number that orders the days of a year.
  if (month * 32 + day > unsigned(today.month * 32 + today.day)) --year;
  if (month == 2 && day == 29) {
    while (!IsLeapYear(year)) --year;
  }
  return year;
}

int RecordYearToday(System& system, const Text& field1) {
  return system.ByToday(RecordYear, field1);
}

}  // namespace trovane
