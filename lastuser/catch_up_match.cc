#include "lastuser/catch_up_match.h"

#include <cstring>

#include "lastuser/record_layout.h"

namespace trovane {
namespace {

using namespace record_layout;

void AddPiece(Text& key, const char* text, size_t n) {
  key += char(n);
  key.append(text, n);
}

void AddField(Text& key, const Text& field, size_t most) {
  AddPiece(key, field.data(), field.size() < most ? field.size() : most);
}

// Two digits at `at`, or -1.
int TwoDigits(const Text& text, size_t at) {
  const auto digit = [&](size_t i) {
    const char c = text[i];
    return (c >= '0' && c <= '9') ? c - '0' : -100;
  };
  const int value = digit(at) * 10 + digit(at + 1);
  return value < 0 ? -1 : value;
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int month, int year) {
  static const uint8_t kDays[12] = {31, 29, 31, 30, 31, 30,
                                    31, 31, 30, 31, 30, 31};
  if (month == 2 && !IsLeap(year)) return 28;
  return kDays[month - 1];
}

// `MM-DD` of a month and day some year has: true with both set.
bool ReadMonthDay(const Text& text, int* month, int* day) {
  if (text.size() != 5 || text[2] != '-') return false;
  *month = TwoDigits(text, 0);
  *day = TwoDigits(text, 3);
  return *month >= 1 && *month <= 12 && *day >= 1 &&
         *day <= DaysIn(*month, 2000);
}

}  // namespace

Text FieldsKey(const LogFields& fields) {
  Text key;
  AddField(key, fields.Field1, kFieldMost);
  AddField(key, fields.Field7, kFieldMost);
  AddField(key, fields.Field46, kSlotText);
  AddField(key, fields.Field72, kSlotText);
  AddField(key, fields.Field18, kSlotText);
  AddField(key, fields.Field33, kSlotText);
  return key;
}

Text RecordKey(const char* record, size_t length) {
  const char* field7 = record + kField7Lead + 1;
  size_t l7 = 0;
  while (l7 < kFieldMost && field7[l7] != '\0') ++l7;
  const size_t field1 = kField7Lead + 1 + l7 + kField7Zeros + 1;
  Text key;
  AddPiece(key, record + field1,
           length - field1 - kYearDigits - kRecordEndSize);
  AddPiece(key, field7, l7);
  for (size_t slot = 0; slot < kSlots; ++slot) {
    const char* base = record + kFirstSlot + slot * kSlotSize;
    AddPiece(key, base + 1, uint8_t(*base));
  }
  return key;
}

int64_t Stamp(int year, const Text& month_day, const Text& time) {
  int month = 0, day = 0;
  if (!ReadMonthDay(month_day, &month, &day) || day > DaysIn(month, year) ||
      time.size() != 5 || time[2] != ':') {
    return -1;
  }
  const int hour = TwoDigits(time, 0);
  const int minute = TwoDigits(time, 3);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return -1;
  return (((int64_t(year) * 100 + month) * 100 + day) * 100 + hour) * 100 +
         minute;
}

int64_t RecordStamp(const char* record, size_t length) {
  const Text key = RecordKey(record, length);
  // The key begins with Field1 and Field7, each after its length.
  const size_t l1 = uint8_t(key[0]);
  const Text year(record + length - kYearDigits - kRecordEndSize, kYearDigits);
  int value = 0;
  for (char c : year) value = value * 10 + (c - '0');
  return Stamp(value, key.substr(1, l1),
               key.substr(2 + l1, uint8_t(key[1 + l1])));
}

void RecentRecords::Record(int64_t number, const char* bytes, size_t length) {
  const int slot = int(number % kKept);
  keys_[slot] = RecordKey(bytes, length);
  numbers_[slot] = number;
  newest_ = number;
  newest_stamp_ = RecordStamp(bytes, length);
}

int64_t RecentRecords::NewestWith(const Text& key) const {
  for (int64_t number = newest_; number > 0 && number > newest_ - kKept;
       --number) {
    const int slot = int(number % kKept);
    if (numbers_[slot] == number && keys_[slot] == key) return number;
  }
  return 0;
}

bool IsBlankLine(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != ' ') return false;
  }
  return true;
}

CatchUpScan::CatchUpScan(const RecentRecords& records, int today_year,
                         int today_month, int today_day)
    : records_(records),
      year_(today_year),
      month_(today_month),
      day_(today_day) {}

int CatchUpScan::LineYear(const Text& month_day) const {
  int month = 0, day = 0;
  if (!ReadMonthDay(month_day, &month, &day)) return year_;
  int year = year_;
  if (month > month_ || (month == month_ && day > day_)) --year;
  // 29 February: the latest leap year whose day is not after today.
  while (day > DaysIn(month, year)) --year;
  return year;
}

bool CatchUpScan::Takes(const LogFields& fields) const {
  if (rule() != CatchUpRule::kByDate) return true;
  return Stamp(LineYear(fields.Field1), fields.Field1, fields.Field7) >
         records_.newest_stamp();
}

void CatchUpScan::Line(const char* bytes, size_t n, int64_t next) {
  ++lines_;
  const int64_t start = previous_next_;
  previous_next_ = next;
  if (IsBlankLine(bytes, n)) return;
  ++faxes_;
  last_.assign(bytes, n < kFieldColumns ? n : kFieldColumns);
  last_start_ = start;
  if (records_.newest() == 0) return;
  const LogFields fields = ExtractLogFields(last_);
  const int64_t record = records_.NewestWith(FieldsKey(fields));
  if (record != 0 && record >= best_) {
    best_ = record;
    best_line_ = lines_;
    best_next_ = next;
    faxes_at_best_ = faxes_;
  }
  if (best_ == 0 && records_.newest_stamp() >= 0 &&
      Stamp(LineYear(fields.Field1), fields.Field1, fields.Field7) >
          records_.newest_stamp()) {
    if (later_ == 0) later_start_ = start;
    ++later_;
    last_later_ = last_;
  }
}

CatchUpRule CatchUpScan::rule() const {
  if (best_ != 0) return CatchUpRule::kAfterMatch;
  if (records_.newest() != 0 && records_.newest_stamp() >= 0) {
    return CatchUpRule::kByDate;
  }
  return CatchUpRule::kLastLine;
}

int64_t CatchUpScan::count() const {
  switch (rule()) {
    case CatchUpRule::kAfterMatch: return faxes_ - faxes_at_best_;
    case CatchUpRule::kByDate: return later_;
    case CatchUpRule::kLastLine: break;
  }
  return faxes_ > 0 ? 1 : 0;
}

const Text& CatchUpScan::shown() const {
  if (rule() == CatchUpRule::kByDate && later_ > 0) return last_later_;
  return last_;
}

int64_t CatchUpScan::start() const {
  switch (rule()) {
    case CatchUpRule::kAfterMatch: return best_next_;
    case CatchUpRule::kByDate: return later_start_;
    case CatchUpRule::kLastLine: break;
  }
  return last_start_;
}

}  // namespace trovane
