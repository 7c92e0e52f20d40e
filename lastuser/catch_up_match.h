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

// The six fields of a fax, year left out, each in a place as wide as the
// log's columns make it, 00h after a shorter one (no field holds 00h): the
// date and time first (they tell most faxes apart at once), then the
// record's four slots in its order. A record with a longer field holds no
// fax of the log: its key is one no line has.
struct FaxKey {
  static constexpr size_t kSize = 5 + 5 + 20 + 8 + 8 + 12;
  char bytes[kSize];
  bool operator==(const FaxKey& other) const;
};

// The key of a line's fields, of a log line itself (cut as a record is
// made of it, with no field copied on the way), and of a whole record.
FaxKey KeyOfFields(const LogFields& fields);
FaxKey KeyOfLine(const char* line, size_t n);
FaxKey KeyOfRecord(const char* record, size_t length);

// A key's date and time in `year` as one number that orders them, in
// minutes; 0 where they cannot be read (a date that is not `MM-DD` of a
// real day of that year, a time that is not `HH:MM`).
uint32_t StampOf(const FaxKey& key, int year);

// The file's last records, as a walk hands them on: their keys and
// numbers, and the newest one's date.
class RecentRecords final : public RecordVisitor {
 public:
  // How far back a log line is looked for.
  static constexpr int kKept = 64;

  // Where each record is, kept until its bytes go: only the last 64 of
  // them get keys (the walk through a long file hands on many more).
  void Record(int64_t number, const char* bytes, size_t length) override;
  void BytesGone() override;

  // The newest record, 0 when the walk found none, and its date (0 when
  // it has none to go by).
  int64_t newest() const { return newest_; }
  uint32_t newest_stamp() const;
  // The newest kept record with this key; 0 for none.
  int64_t NewestWith(const FaxKey& key) const;
  // False when no kept record can be the fax of this log line: its date
  // and time are those of none of them (or of one no longer kept), which
  // most lines of a log tell at once, before their key is cut.
  bool MayHold(const char* line, size_t n) const;
  // As after no walk.
  void Clear() {
    newest_ = 0;
    first_placed_ = 1;
  }

 private:
  FaxKey keys_[kKept];
  // The records handed on whose bytes are still in place, from
  // first_placed_ to newest_ (the last kKept of them), by number.
  const char* placed_[kKept];
  uint16_t placed_length_[kKept];
  int64_t first_placed_ = 1;
  int64_t numbers_[kKept];
  // One bit for each date and time the records have (a hash of them).
  uint8_t dates_[32] = {};
  int64_t newest_ = 0;
  int newest_year_ = 0;
};

// Which lines a catch-up appends.
enum class CatchUpRule {
  kAfterMatch,  // every fax after the last line of the newest matched record
  kByDate,      // no record matches: every fax later than the newest record
  kLastLine,    // no records, or no date to go by: the log's last fax
};

// The first reading of the log: every line looked at once, against the
// file's recent records; and, for the second, which faxes the rule takes.
class CatchUpScan final : public LineVisitor {
 public:
  // The years of the faxes' dates by the system's date.
  CatchUpScan(const RecentRecords& records, System& system)
      : records_(records), system_(system) {}
  void Line(const char* bytes, size_t n, int64_t next) override;
#if TROVANE_RECEIVERS
  // A fax another log gives as its fields (a receiver's reception, oldest
  // first), taken as a line of FAXIN.LOG is: numbered by its place among
  // them, which stands for where its line begins and ends.
  void Fax(const LogFields& fields);
#endif

  // The rule the lines settle, once the reading is over.
  CatchUpRule rule() const;
  // The record whose fax the log's line `matched_line` is (kAfterMatch).
  int64_t matched_record() const {
    return best_;
  }
  long matched_line() const {
    return best_line_;
  }
  // The faxes to append.
  long count() const;
  // The newest of them (the summary's), or, when there are none, the
  // log's last fax.
  LogFields Shown() const;
  // Where the second reading starts (with after_cr when not 0).
  int64_t start() const;
  long lines() const {
    return lines_;
  }

  // Only where no record matches is each fax's date compared with the
  // newest record's: in a reading of its own, after this one.
  bool NeedsDates() const {
    return rule() == CatchUpRule::kByDate;
  }
  void ReadDates() {
    dates_ = true;
    lines_ = 0;
    previous_next_ = 0;
  }

  // Whether a fax is one the rule appends; the year its record gets.
  bool Takes(const LogFields& fields) const;
  int YearOf(const LogFields& fields) const;

 private:
  // Whether a fax is later than the newest record.
  bool Later(const LogFields& fields) const;
  // A fax from `start` to `next`: its line's bytes, or its fields.
  void Seen(int64_t start, int64_t next, const char* bytes, size_t n,
            const LogFields* fields);

  const RecentRecords& records_;
  System& system_;
  bool dates_ = false;   // the reading of the dates
  bool fields_ = false;  // the faxes come as fields (Fax)
  long lines_ = 0;
  long faxes_ = 0;         // lines that are not blank
  Text last_;              // the last of them, its first columns
  LogFields last_fields_;  // or its fields, from another log
  int64_t last_start_ = 0;
  // The newest record matched, the last line with its fields, where the
  // line ends, and the faxes up to it.
  int64_t best_ = 0;
  long best_line_ = 0;
  int64_t best_next_ = 0;
  long faxes_at_best_ = 0;
  // Faxes later than the newest record while none matched, the last of
  // them, and where the first one starts.
  long later_ = 0;
  Text last_later_;
#if TROVANE_RECEIVERS
  LogFields last_later_fields_;
#endif
  int64_t later_start_ = 0;
  int64_t previous_next_ = 0;
};

// A line that is empty or holds only spaces holds no fax.
bool IsBlankLine(const char* bytes, size_t n);

// A line's first columns, which hold every field, and its fields.
Text FieldsLine(const char* bytes, size_t n);
LogFields FieldsOfLine(const char* bytes, size_t n);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_CATCH_UP_MATCH_H_
