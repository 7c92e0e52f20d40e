// The year a Lastuser record gives its fax.
#ifndef TROVANE_LASTUSER_RECORD_YEAR_H_
#define TROVANE_LASTUSER_RECORD_YEAR_H_

#include "platform/platform.h"

namespace trovane {

// The year of the latest date with Field1's month and day that is not
// after `today`: a fax of 12-21 carried over on 2 January keeps the year it
// came in, and a 02-29 the last leap year whose 29 February is not after
// today. A Field1 that is not MM-DD as BGFAX writes it (two digits, a
// hyphen, two digits; a real month, and a real day of it in some year)
// gives today's year.
int RecordYear(const Text& field1, const CalendarDate& today);

// The two decimal digits at `digits` as a number; 100 when either is no
// digit, which no month, day, hour or minute is.
unsigned TwoDigits(const char* digits);

// Field1 as BGFAX writes a date: MM-DD of a real month and a day it has in
// some year. True with `month` and `day` set.
bool ReadMonthDay(const Text& field1, unsigned* month, unsigned* day);

// A year with a 29 February.
bool IsLeapYear(int year);

// RecordYear by the system's date (System::ByToday: the year never goes
// back as the days go on).
int RecordYearToday(System& system, const Text& field1);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_RECORD_YEAR_H_
