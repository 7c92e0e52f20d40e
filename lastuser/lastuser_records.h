// Reading a Lastuser file back, record by record, as its bytes lie.
//
// A record has no length of its own: 192 bytes plus the lengths of Field7
// and Field1, which the record does not store (the bytes ahead of them are
// constants). So a record's end is found from its layout: Field7 ends at
// the first 00h (a field never holds one, since the log reader drops NULs),
// and Field1 ends where four digits and two spaces end the record, exactly
// at the end of the data or at the 13h and thirteen 00h that start the next
// record (which Field1, free of 00h, cannot hold).
#ifndef TROVANE_LASTUSER_LASTUSER_RECORDS_H_
#define TROVANE_LASTUSER_LASTUSER_RECORDS_H_

#include <cstddef>
#include <cstdint>

#include "lastuser/record_layout.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// The longest record (202 bytes) and the start of the next one: what must
// be in view to find where a record ends.
inline constexpr size_t kRecordLookahead =
    record_layout::kLongestRecord + record_layout::kFirstSlot;

// What the bytes at a record's place hold.
struct RecordScan {
  enum Kind {
    kWhole,       // a record of `length` bytes
    kPart,        // the data ends inside what could still be a record
    kNotARecord,  // bytes no record of the program has
  } kind = kNotARecord;
  size_t length = 0;
};

// Looks at `n` bytes from a record's place. `at_end`: they are all the data
// there is (else at least kRecordLookahead bytes are given).
RecordScan ScanRecord(const char* bytes, size_t n, bool at_end);
// The same, every byte looked at one way, without the fast look at the
// usual record (record_scan.h) that ScanRecord tries first; the tests hold
// the two to one answer.
RecordScan ScanRecordInFull(const char* bytes, size_t n, bool at_end);

// One listing line for a whole record: its number, right-aligned in four
// columns, then Field1 (the date) and the year, Field7 (the time), and the
// text slots Field18, Field33, Field72 and Field46, each in a column of its
// widest, two spaces apart, the line's trailing spaces cut. Bytes below 20h
// and 7Fh show as "?", so that a line stays one line; other bytes stay
// code page 437.
//      1  12-21 2026  14:05  3 pgs     SMITHCO-FAX   00:01:23  FAX0042.FAX
Text RecordLine(int64_t number, const char* record, size_t length);

// How a Lastuser file's data reads as records.
struct RecordWalk {
  int64_t end = 0;           // where the data ends: the append position
  int64_t records = 0;       // whole records from the start
  int64_t whole_end = 0;     // where the last of them ends
  bool not_records = false;  // else, the bytes from whole_end on are part
                             // of a record (none when whole_end is the end)
};

// Called for each whole record, in file order.
class RecordVisitor {
 public:
  // A record's bytes stay where they are until BytesGone.
  virtual void Record(int64_t number, const char* bytes, size_t length) = 0;
  // The bytes of the records handed on so far are about to be overwritten
  // (the walk moves on in its block, or is over): a visitor that kept
  // where they are takes what it needs of them now.
  virtual void BytesGone() {}

 protected:
  ~RecordVisitor() = default;
};

// Reads the open Lastuser file up to `end` (the append position) through
// the disk's block buffer and hands each whole record to `visitor` (may be
// null): from its start, or on from where an earlier walk `from` ended
// (its last whole record's end), its records counted on. A seek or read
// refused raises as while the append position is sought; no block buffer
// of kRecordLookahead bytes is "Out of memory". The walk stops at the
// first bytes that are no record, unless `past_non_records`: then it
// looks for records a byte further on (with `not_records` set), so that
// records after a stretch of other bytes are found too.
RecordWalk WalkRecords(Runtime& runtime, int64_t end, RecordVisitor* visitor,
                       const RecordWalk& from = {},
                       bool past_non_records = false);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_LASTUSER_RECORDS_H_
