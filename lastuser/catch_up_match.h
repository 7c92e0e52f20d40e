// What a catch-up goes by: which of the Lastuser file's recent records a
// log line was made into, and which log lines come after the last fax the
// file holds.
//
// A record stores the six fields of the line it was made from, and its
// year; the mailer's own records hold other fields in the same layout. A
// line and a record are the same fax when their six fields are: the year
// is left out, as the log has none.
#ifndef TROVANE_LASTUSER_CATCH_UP_MATCH_H_
#define TROVANE_LASTUSER_CATCH_UP_MATCH_H_

#include <cstddef>
#include <cstdint>

#include "faxlog/line_reader.h"
#include "faxlog/log_fields.h"
#include "lastuser/lastuser_records.h"

namespace trovane {

// The six fields, year left out, as one string: each after its length
// byte, the date and time first (they tell most lines apart at once), then
// the record's four slots in its order. The same for a line's fields and
// for the record made of them.
Text FieldsKey(const LogFields& fields);
Text RecordKey(const char* record, size_t length);

// A date and time as one number that orders them: YYYYMMDDHHMM; -1 where
// one of them cannot be read (a date that is not `MM-DD` of a real day, a
// time that is not `HH:MM`).
int64_t Stamp(int year, const Text& month_day, const Text& time);

// The stamp of a whole record: its Field1 with the year written after it,
// and its Field7.
int64_t RecordStamp(const char* record, size_t length);

// The file's last records, as a walk hands them on: their keys and
// numbers, and the newest one's stamp.
class RecentRecords final : public RecordVisitor {
 public:
  // How far back a log line is looked for.
  static constexpr int kKept = 64;

  void Record(int64_t number, const char* bytes, size_t length) override;

  // The newest record, 0 when the walk found none.
  int64_t newest() const { return newest_; }
  int64_t newest_stamp() const { return newest_stamp_; }
  // The newest kept record with this key; 0 for none.
  int64_t NewestWith(const Text& key) const;

 private:
  Text keys_[kKept];
  int64_t numbers_[kKept] = {};
  int64_t newest_ = 0;
  int64_t newest_stamp_ = -1;
};

// Which lines a catch-up appends.
enum class CatchUpRule {
  kAfterMatch,  // every fax after the last line of the newest matched record
  kByDate,      // no record matches: every fax later than the newest record
  kLastLine,    // no records, or no date to go by: the log's last fax
};

// The first reading of the log: every line looked at once, against the
// file's recent records.
class CatchUpScan final : public LineVisitor {
 public:
  CatchUpScan(const RecentRecords& records, int today_year, int today_month,
              int today_day);
  void Line(const char* bytes, size_t n, int64_t next) override;

  // The rule the lines settle, once the reading is over.
  CatchUpRule rule() const;
  // The record whose fax the log's line `matched_line` is (kAfterMatch).
  int64_t matched_record() const { return best_; }
  int64_t matched_line() const { return best_line_; }
  // The faxes to append and the newest of them (the summary's), or, when
  // there are none, the log's last line.
  int64_t count() const;
  const Text& shown() const;
  // Where the second reading starts (with after_cr when not 0).
  int64_t start() const;
  // Lines read.
  int64_t lines() const { return lines_; }

  // Whether a line is a fax the rule appends, as the second reading asks.
  bool Takes(const LogFields& fields) const;
  // The year of a line's date: the latest year whose day of that month
  // and day is not after today; today's year for a date that is not one.
  int LineYear(const Text& month_day) const;

 private:
  const RecentRecords& records_;
  int year_, month_, day_;
  int64_t lines_ = 0;
  int64_t faxes_ = 0;  // lines that are not blank
  Text last_;          // the last of them, its first columns
  int64_t last_start_ = 0;
  // The newest record matched, the last line with its fields, and the
  // faxes up to that line.
  int64_t best_ = 0;
  int64_t best_line_ = 0;
  int64_t best_next_ = 0;
  int64_t faxes_at_best_ = 0;
  // Faxes later than the newest record, the last of them, and where the
  // first one starts.
  int64_t later_ = 0;
  Text last_later_;
  int64_t later_start_ = 0;
  int64_t previous_next_ = 0;
};

// The first bytes of a line that hold every field.
inline constexpr size_t kFieldColumns = 79;

// A line that is empty or holds only spaces holds no fax.
bool IsBlankLine(const char* bytes, size_t n);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_CATCH_UP_MATCH_H_
