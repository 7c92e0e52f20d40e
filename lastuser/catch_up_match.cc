#include "lastuser/catch_up_match.h"

#include <cstring>

#include "lastuser/record_layout.h"
#include "lastuser/record_year.h"

namespace trovane {
namespace {

using namespace record_layout;

// Each field's width in the key, in the key's order.
constexpr uint8_t kKeyWidths[6] = {5, 5, 20, 8, 8, 12};

// The first bytes of a line that hold every field.
constexpr size_t kFieldColumns = 79;

// The key of these six texts, in the key's order; for a text too long,
// one that no line has: 1Ah first, which ends a log's data and so stands
// in no field.
FaxKey KeyOf(const char* const texts[6], const size_t sizes[6]) {
  FaxKey key;
  std::memset(key.bytes, 0, sizeof key.bytes);
  char* at = key.bytes;
  for (int field = 0; field < 6; ++field) {
    if (sizes[field] > kKeyWidths[field]) {
      std::memset(key.bytes, 0, sizeof key.bytes);
      key.bytes[0] = 0x1A;
      break;
    }
    std::memcpy(at, texts[field], sizes[field]);
    at += kKeyWidths[field];
  }
  return key;
}

// Which bit of RecentRecords' dates stands for a date and time: the key's
// first ten bytes, Field1 and Field7 each filled up with 00h.
unsigned DateBit(const char* ten) {
  // Taken four bytes at a time: this is asked for every record and every
  // line. Only this run compares the bits, so the byte order is no matter.
  uint32_t words[3] = {};
  std::memcpy(words, ten, 10);
  uint32_t hash = 0;
  for (uint32_t word : words) hash = (hash ^ word) * 0x9E3779B1u;
  return hash >> 24;
}

}  // namespace

bool FaxKey::operator==(const FaxKey& other) const {
  return std::memcmp(bytes, other.bytes, kSize) == 0;
}

FaxKey KeyOfFields(const LogFields& f) {
  const Text* fields[6] = {&f.Field1,  &f.Field7,  &f.Field46,
                           &f.Field72, &f.Field18, &f.Field33};
  const char* texts[6];
  size_t sizes[6];
  for (int i = 0; i < 6; ++i) {
    texts[i] = fields[i]->data();
    sizes[i] = fields[i]->size();
  }
  return KeyOf(texts, sizes);
}

FaxKey KeyOfLine(const char* line, size_t n) {
  static constexpr FieldPlace kKeyPlaces[6] = {kPlaceField1,  kPlaceField7,
                                               kPlaceField46, kPlaceField72,
                                               kPlaceField18, kPlaceField33};
  const char* texts[6];
  size_t sizes[6];
  for (int i = 0; i < 6; ++i) {
    const FieldCut cut = CutField(line, n, kKeyPlaces[i]);
    texts[i] = line + cut.start;
    sizes[i] = cut.size;
  }
  return KeyOf(texts, sizes);
}

FaxKey KeyOfRecord(const char* record, size_t length) {
  const char* field7 = record + kField7Lead + 1;
  size_t l7 = 0;
  while (l7 < kFieldMost && field7[l7] != '\0') ++l7;
  const size_t field1 = kField7Lead + 1 + l7 + kField7Zeros + 1;
  const char* texts[6] = {record + field1, field7};
  size_t sizes[6] = {length - field1 - kYearDigits - kRecordEndSize, l7};
  for (size_t slot = 0; slot < kSlots; ++slot) {
    const char* base = record + kFirstSlot + slot * kSlotSize;
    texts[2 + slot] = base + 1;
    sizes[2 + slot] = uint8_t(*base);
  }
  return KeyOf(texts, sizes);
}

uint32_t StampOf(const FaxKey& key, int year) {
  // `MM-DD` and `HH:MM`, five bytes each, a real day of that year.
  unsigned month = 0, day = 0;
  const char* time = key.bytes + 5;
  const unsigned hour = TwoDigits(time);
  const unsigned minute = TwoDigits(time + 3);
  if (!ReadMonthDay(Text(key.bytes, 5), &month, &day) ||
      (month == 2 && day == 29 && !IsLeapYear(year)) || time[2] != ':' ||
      hour > 23 || minute > 59) {
    return 0;
  }
  return ((uint32_t(year) * 13 + month) * 32 + day) * 1440 + hour * 60 + minute;
}

void RecentRecords::Record(int64_t number, const char* bytes, size_t length) {
  const int slot = int(number % kKept);
  placed_[slot] = bytes;
  placed_length_[slot] = uint16_t(length);
  newest_ = number;
}

void RecentRecords::BytesGone() {
  int64_t number = newest_ - kKept + 1;
  if (number < first_placed_) number = first_placed_;
  for (; number <= newest_; ++number) {
    const int slot = int(number % kKept);
    const char* bytes = placed_[slot];
    const size_t length = placed_length_[slot];
    keys_[slot] = KeyOfRecord(bytes, length);
    numbers_[slot] = number;
    const unsigned bit = DateBit(keys_[slot].bytes);
    dates_[bit / 8] = uint8_t(dates_[bit / 8] | (1u << (bit % 8)));
    if (number == newest_) {
      // Its year; the date it goes with is read only when asked for (the
      // newest record's alone is ever wanted).
      int year = 0;
      for (size_t i = length - kYearDigits - kRecordEndSize; i < length - 2;
           ++i) {
        year = year * 10 + (bytes[i] - '0');
      }
      newest_year_ = year;
    }
  }
  first_placed_ = newest_ + 1;
}

uint32_t RecentRecords::newest_stamp() const {
  return newest_ == 0 ? 0 : StampOf(keys_[newest_ % kKept], newest_year_);
}

int64_t RecentRecords::NewestWith(const FaxKey& key) const {
  for (int64_t number = newest_; number > 0 && number > newest_ - kKept;
       --number) {
    const int slot = int(number % kKept);
    if (numbers_[slot] == number && keys_[slot] == key) return number;
  }
  return 0;
}

bool RecentRecords::MayHold(const char* line, size_t n) const {
  // The first ten bytes of the line's key: Field1 and Field7, each filled
  // up with 00h.
  char ten[10] = {};
  const FieldCut date = CutField(line, n, kPlaceField1);
  const FieldCut time = CutField(line, n, kPlaceField7);
  std::memcpy(ten, line + date.start, date.size);
  std::memcpy(ten + 5, line + time.start, time.size);
  const unsigned bit = DateBit(ten);
  return (dates_[bit / 8] >> (bit % 8)) & 1u;
}

bool IsBlankLine(const char* bytes, size_t n) {
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return n == 0;
}

Text FieldsLine(const char* bytes, size_t n) {
  return Text(bytes, n < kFieldColumns ? n : kFieldColumns);
}

LogFields FieldsOfLine(const char* bytes, size_t n) {
  return ExtractLogFields(FieldsLine(bytes, n));
}

bool CatchUpScan::Later(const LogFields& fields) const {
  const uint32_t newest = records_.newest_stamp();
  return newest != 0 && StampOf(KeyOfFields(fields), YearOf(fields)) > newest;
}

int CatchUpScan::YearOf(const LogFields& fields) const {
  return RecordYearToday(system_, fields.Field1);
}

bool CatchUpScan::Takes(const LogFields& fields) const {
  return rule() != CatchUpRule::kByDate || Later(fields);
}

void CatchUpScan::Line(const char* bytes, size_t n, int64_t next) {
  const int64_t start = previous_next_;
  previous_next_ = next;
  ++lines_;
  if (!IsBlankLine(bytes, n)) Seen(start, next, bytes, n, nullptr);
}

#if TROVANE_RECEIVERS
void CatchUpScan::Fax(const LogFields& fields) {
  fields_ = true;
  ++lines_;
  Seen(lines_ - 1, lines_, nullptr, 0, &fields);
}
#endif

void CatchUpScan::Seen(int64_t start, int64_t next, const char* bytes, size_t n,
                       const LogFields* fields) {
  if (dates_) {
    if (!Later(fields != nullptr ? *fields : FieldsOfLine(bytes, n))) return;
    if (later_++ == 0) later_start_ = start;
  } else {
    ++faxes_;
    last_start_ = start;
  }
  // Kept as the newest fax so far: its first columns, or the fields a
  // receiver's log gave (which not every build reads).
#if TROVANE_RECEIVERS
  if (fields != nullptr) {
    (dates_ ? last_later_fields_ : last_fields_) = *fields;
  } else
#endif
  {
    (dates_ ? last_later_ : last_)
        .assign(bytes, n < kFieldColumns ? n : kFieldColumns);
  }
  if (dates_ || records_.newest() == 0) return;
  if (fields == nullptr && !records_.MayHold(bytes, n)) return;
  const int64_t record = records_.NewestWith(
      fields != nullptr ? KeyOfFields(*fields) : KeyOfLine(bytes, n));
  if (record != 0 && record >= best_) {
    best_ = record;
    best_line_ = lines_;
    best_next_ = next;
    faxes_at_best_ = faxes_;
  }
}

LogFields CatchUpScan::Shown() const {
  const bool later = later_ > 0;
#if TROVANE_RECEIVERS
  if (fields_) return later ? last_later_fields_ : last_fields_;
#endif
  const Text& line = later ? last_later_ : last_;
  return FieldsOfLine(line.data(), line.size());
}

CatchUpRule CatchUpScan::rule() const {
  if (best_ != 0) return CatchUpRule::kAfterMatch;
  if (records_.newest_stamp() != 0 && records_.newest() != 0) {
    return CatchUpRule::kByDate;
  }
  return CatchUpRule::kLastLine;
}

long CatchUpScan::count() const {
  switch (rule()) {
    case CatchUpRule::kAfterMatch: return faxes_ - faxes_at_best_;
    case CatchUpRule::kByDate: return later_;
    case CatchUpRule::kLastLine: break;
  }
  return faxes_ > 0 ? 1 : 0;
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
