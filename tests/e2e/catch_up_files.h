// The faxes of the catch-up's end-to-end tests, on every build: log lines
// as BGFAX writes them, a record of the mailer's own, and the records the
// lines give. The records are worked out from the file formats
// (transfer_files.h); only the year each date gets is taken from the
// native program, from a plain run of a line with that date, so that the
// tests hold whichever year rule the program follows, as long as the
// catch-up follows the same one as a plain run.
#ifndef TROVANE_TESTS_E2E_CATCH_UP_FILES_H_
#define TROVANE_TESTS_E2E_CATCH_UP_FILES_H_

#include <string>
#include <vector>

namespace trovane::e2e {

// Fax `n` as BGFAX logs it, its 79 columns: date (12-19 to 12-22 by `n`,
// or `date`), time (minute `n` of the day), elapsed time, bytes received,
// rate, fax file, remote ID, pages, notes. No two faxes have the same
// fields (the bytes differ).
std::string FaxLine(int n, const std::string& date = "");
// Faxes `from` to `to`.
std::vector<std::string> Faxes(int from, int to);
// Fax `minute` of 01-01, a date that is never after today: every record of
// such lines has the year of today's, and their times alone order them.
std::string OnNewYear(int minute);

// A log line of the mailer's own layout that makes a caller's record:
// other fields, which no fax has.
std::string CallerLine(const std::string& date, const std::string& time);

// The lines with CR LF after each.
std::string LogOf(const std::vector<std::string>& lines);

// The year the native program gives a record of this date (MM-DD).
std::string ProgramYear(const std::string& date);

// The record of a log line, dated as the program dates it; of lines
// [from, to).
std::string Record(const std::string& line);
std::string Records(const std::vector<std::string>& lines, size_t from = 0,
                    size_t to = std::string::npos);

}  // namespace trovane::e2e

#endif  // TROVANE_TESTS_E2E_CATCH_UP_FILES_H_
