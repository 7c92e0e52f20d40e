#include "lastuser/lastuser_records.h"

#include <algorithm>
#include <cstring>

#include "base/failure.h"
#include "base/messages.h"
#include "lastuser/record_layout.h"
#include "lastuser/record_scan.h"
#include "runtime/file_errors.h"

namespace trovane {
namespace {

// The record's constant bytes and places, as the record writer lays them
// out.
using namespace record_layout;

// The bytes at a record's place, each looked at once; a place beyond the
// data is "unknown", which makes the record a part when the data ends
// there.
class Bytes {
 public:
  Bytes(const char* bytes, size_t n) : bytes_(bytes), n_(n) {}
  bool Has(size_t at) const { return at < n_; }
  uint8_t operator[](size_t at) const {
    return static_cast<uint8_t>(bytes_[at]);
  }
  const char* at(size_t at) const { return bytes_ + at; }

 private:
  const char* bytes_;
  size_t n_;
};

// Whether the bytes at `at`, a record's lead byte, go on as a record's
// lead does (as far as the data goes): the 00h bytes compared at once
// where all are in view.
constexpr char kZeros[kLeadZeros] = {};
bool StartsRecord(const Bytes& b, size_t at) {
  if (b.Has(at + kLeadZeros)) {
    return std::memcmp(b.at(at + 1), kZeros, kLeadZeros) == 0;
  }
  for (size_t i = 1; i <= kLeadZeros && b.Has(at + i); ++i) {
    if (b[at + i] != 0x00) return false;
  }
  return true;
}

// kLoose: Field1, the year and the spaces are there, but what follows
// starts no record.
enum class Check { kYes, kLoose, kNo, kUnknown };

// Whether a record with Field1 of `l1` bytes, starting at `field1`, ends
// there: Field1, four digits, two spaces, then the end of the data or the
// lead bytes of the next record.
Check EndsWithField1Of(const Bytes& b, size_t field1, size_t l1, bool at_end,
                       size_t n) {
  size_t at = field1;
  for (size_t i = 0; i < l1; ++i, ++at) {
    if (!b.Has(at)) return Check::kUnknown;
    if (!IsFieldByte(b[at])) return Check::kNo;
  }
  for (size_t i = 0; i < kYearDigits; ++i, ++at) {
    if (!b.Has(at)) return Check::kUnknown;
    if (b[at] < '0' || b[at] > '9') return Check::kNo;
  }
  for (size_t i = 0; i < kRecordEndSize; ++i, ++at) {
    if (!b.Has(at)) return Check::kUnknown;
    if (b[at] != kRecordEnd[i]) return Check::kNo;
  }
  // `at` is the record's end.
  if (at == n && at_end) return Check::kYes;
  if (!b.Has(at)) return Check::kUnknown;
  if (b[at] != kRecordLead) return Check::kLoose;
  return StartsRecord(b, at) ? Check::kYes : Check::kLoose;
}

RecordScan Part() {
  return {RecordScan::kPart, 0};
}

RecordScan NotARecord() {
  return {RecordScan::kNotARecord, 0};
}

// A column of `width` bytes: the text, then spaces.
void AppendColumn(Text& line, const char* text, size_t n, size_t width) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    line += (byte < 0x20 || byte == 0x7F) ? '?' : text[i];
  }
  if (n < width) line.append(width - n, ' ');
}

// The bytes of the open Lastuser file, read into the block buffer one
// window after the other so that a whole record is always in view.
class RecordReader {
 public:
  RecordReader(Runtime& runtime, int64_t end, BlockBuffer block,
               RecordVisitor* visitor)
      : runtime_(runtime),
        left_(end),
        block_(block),
        visitor_(visitor),
        window_(std::min(block.size,
                         end <= kShortWalk ? kShortWindow : kLongWindow)) {}

  // Moves the window on to `offset` (relative to its start) and fills it
  // with at least kRecordLookahead bytes, or all that is left.
  void Advance(size_t offset) {
    start_ += offset;
    if (have_ - start_ >= kRecordLookahead || left_ == 0) return;
    if (visitor_ != nullptr) visitor_->BytesGone();
    std::memmove(block_.data, block_.data + start_, have_ - start_);
    have_ -= start_;
    start_ = 0;
    while (have_ < window_ && left_ > 0) {
      size_t want = window_ - have_;
      if (int64_t(want) > left_) want = size_t(left_);
      size_t got = 0;
      DosError error = runtime_.platform.disk.Read(
          runtime_.files.lastuser.handle, block_.data + have_, want, &got);
      if (!error.ok()) {
        RaiseFileFailure(runtime_, error, FileOperation::kRead,
                         kSiteOpenLastuser, runtime_.files.lastuser);
      }
      // The file ends before the append position: it shrank meanwhile.
      if (got == 0) left_ = 0;
      have_ += got;
      left_ -= int64_t(got);
    }
  }
  const char* data() const { return block_.data + start_; }
  size_t size() const { return have_ - start_; }
  bool at_end() const { return left_ == 0; }

 private:
  Runtime& runtime_;
  int64_t left_;  // bytes not yet read
  // A walk reads through the first pages of the block only, a few reads
  // more: a page is the machine's only once first written to, at some cost
  // each (a 200 KB file read whole would take 50 of them), and the log's
  // reading after it fills as many. A short walk (a catch-up's under the
  // append's hold, say) takes 8 KiB at a time; a long one 64 KiB, fewer
  // reads where each one waits long (a file on a network drive).
  static constexpr int64_t kShortWalk = 64 * 1024;
  static constexpr size_t kShortWindow = 8 * 1024;
  static constexpr size_t kLongWindow = 64 * 1024;
  BlockBuffer block_;
  RecordVisitor* visitor_;
  size_t window_;
  size_t start_ = 0;
  size_t have_ = 0;
};

}  // namespace

RecordScan ScanRecord(const char* bytes, size_t n, bool at_end) {
  if (n >= kRecordLookahead) {
    if (const size_t length = UsualRecordAhead(bytes)) {
      return {RecordScan::kWhole, length};
    }
  }
  return ScanRecordInFull(bytes, n, at_end);
}

RecordScan ScanRecordInFull(const char* bytes, size_t n, bool at_end) {
  const Bytes b(bytes, n);
  if (!b.Has(0)) return Part();
  if (b[0] != kRecordLead) return NotARecord();
  if (!StartsRecord(b, 0)) return NotARecord();
  if (!b.Has(kLeadZeros)) return Part();
  // The four slots in view, as they nearly always are: their bytes are
  // compared and searched a slot at a time, not one by one (a walk through
  // a long file spends its time here). A length byte of 1Ah would be too
  // long anyway, and a space is none, so one search over the four slots
  // finds a 1Ah in any of their texts.
  const bool slots_in_view = b.Has(kField7Lead - 1);
  if (slots_in_view &&
      std::memchr(bytes + kFirstSlot, kEndOfFileByte, kSlots * kSlotSize)) {
    return NotARecord();
  }
  for (size_t slot = 0; slot < kSlots; ++slot) {
    const size_t base = kFirstSlot + slot * kSlotSize;
    if (!b.Has(base)) return Part();
    const uint8_t length = b[base];
    if (length > kLongestSlotText) return NotARecord();
    if (slots_in_view) {
      static constexpr char kSpaces[kSlotText + 1] =
          "                                        ";
      if (std::memcmp(bytes + base + 1 + length, kSpaces, kSlotText - length) !=
              0 ||
          std::memchr(bytes + base + 1, 0x00, length) != nullptr) {
        return NotARecord();
      }
      continue;
    }
    for (size_t i = 1; i < kSlotSize; ++i) {
      if (!b.Has(base + i)) return Part();
      const uint8_t byte = b[base + i];
      if (i <= length ? !IsFieldByte(byte) : byte != ' ') return NotARecord();
    }
  }
  if (!b.Has(kField7Lead)) return Part();
  if (b[kField7Lead] != kField7LeadByte) return NotARecord();
  // Field7 ends at the first 00h.
  size_t l7 = 0;
  for (;; ++l7) {
    if (!b.Has(kField7Lead + 1 + l7)) return Part();
    const uint8_t byte = b[kField7Lead + 1 + l7];
    if (byte == 0x00) break;
    if (l7 == kFieldMost || !IsFieldByte(byte)) return NotARecord();
  }
  const size_t zeros = kField7Lead + 1 + l7;
  for (size_t i = 0; i < kField7Zeros; ++i) {
    if (!b.Has(zeros + i)) return Part();
    if (b[zeros + i] != 0x00) return NotARecord();
  }
  const size_t field1_lead = zeros + kField7Zeros;
  if (!b.Has(field1_lead)) return Part();
  if (b[field1_lead] != kField1LeadByte) return NotARecord();
  // At most one length of Field1 is followed by four digits and two
  // spaces (any two of them would need a byte that is both), so the
  // usual one, five bytes, is tried first, and ends the look when it is
  // the record's end.
  if (EndsWithField1Of(b, field1_lead + 1, kFieldMost, at_end, n) ==
      Check::kYes) {
    return {RecordScan::kWhole,
            field1_lead + 1 + kFieldMost + kYearDigits + kRecordEndSize};
  }
  bool could_be = false;
  size_t loose = 0;  // a Field1 length that ends the record but no more
  bool has_loose = false;
  for (size_t l1 = 0; l1 <= kFieldMost; ++l1) {
    switch (EndsWithField1Of(b, field1_lead + 1, l1, at_end, n)) {
      case Check::kYes:
        return {RecordScan::kWhole,
                field1_lead + 1 + l1 + kYearDigits + kRecordEndSize};
      case Check::kLoose:
        if (!has_loose) loose = l1;
        has_loose = true;
        break;
      case Check::kUnknown: could_be = true; break;
      case Check::kNo: break;
    }
  }
  if (could_be && at_end) return Part();
  // A whole record with something else after it: the record is listed,
  // and what follows it is not a record.
  if (has_loose) {
    return {RecordScan::kWhole,
            field1_lead + 1 + loose + kYearDigits + kRecordEndSize};
  }
  return NotARecord();
}

Text RecordLine(int64_t number, const char* record, size_t length) {
  Text line;
  // The number, right-aligned in four columns (more when it needs them).
  const Text digits = DecimalText(number);
  if (digits.size() < 4) line.append(4 - digits.size(), ' ');
  line += digits;
  // Field7 up to its 00h bytes; Field1 up to the year and the two spaces.
  const char* field7 = record + kField7Lead + 1;
  size_t l7 = 0;
  while (l7 < kFieldMost && field7[l7] != '\0') ++l7;
  const size_t field1 = kField7Lead + 1 + l7 + kField7Zeros + 1;
  const size_t l1 = length - field1 - kYearDigits - kRecordEndSize;
  // The date and its year, the time, then the slots in the log's column
  // order, but for the widest (Field46), which comes last so that its
  // padding is cut.
  line += "  ";
  AppendColumn(line, record + field1, l1, kFieldMost);
  line += ' ';
  AppendColumn(line, record + field1 + l1, kYearDigits, kYearDigits);
  line += "  ";
  AppendColumn(line, field7, l7, kFieldMost);
  struct Column {
    size_t slot;  // in the record: Field46, Field72, Field18, Field33
    size_t width;
  };
  constexpr Column kColumns[kSlots] = {{2, 8}, {3, 12}, {1, 8}, {0, 20}};
  for (const Column& column : kColumns) {
    const size_t base = kFirstSlot + column.slot * kSlotSize;
    line += "  ";
    AppendColumn(line, record + base + 1, static_cast<uint8_t>(record[base]),
                 column.width);
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

RecordWalk WalkRecords(Runtime& runtime, int64_t end, RecordVisitor* visitor,
                       const RecordWalk& from, bool past_non_records) {
  BlockBuffer block = runtime.platform.disk.ReadBlock();
  if (block.size < kRecordLookahead) Raise(kOutOfMemory, kSiteOpenLastuser);
  int64_t position = 0;
  DosError error =
      runtime.platform.disk.Seek(runtime.files.lastuser.handle, from.whole_end,
                                 SeekFrom::kStart, &position);
  if (!error.ok()) {
    RaiseFileFailure(runtime, error, FileOperation::kSeek, kSiteOpenLastuser,
                     runtime.files.lastuser);
  }
  RecordWalk walk = from;
  walk.end = end;
  RecordReader reader(runtime, end - from.whole_end, block, visitor);
  reader.Advance(0);
  while (reader.size() > 0) {
    const RecordScan scan =
        ScanRecord(reader.data(), reader.size(), reader.at_end());
    if (scan.kind != RecordScan::kWhole) {
      if (scan.kind == RecordScan::kNotARecord) walk.not_records = true;
      if (scan.kind == RecordScan::kPart || !past_non_records) break;
      // A byte that starts no record: the records may go on further.
      ++position;
      reader.Advance(1);
      continue;
    }
    ++walk.records;
    if (visitor != nullptr) {
      visitor->Record(walk.records, reader.data(), scan.length);
    }
    position += int64_t(scan.length);
    walk.whole_end = position;
    reader.Advance(scan.length);
  }
  if (visitor != nullptr) visitor->BytesGone();
  return walk;
}

}  // namespace trovane
