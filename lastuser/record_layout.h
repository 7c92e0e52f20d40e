// The byte layout of Mcmail's Lastuser record, shared by the record's
// writer (lastuser_record.cc) and its reader (lastuser_records.cc), so
// that the two cannot drift apart. The meaning of the constant bytes to
// Mcmail is its own; these are the bytes it expects at these places.
#ifndef TROVANE_LASTUSER_RECORD_LAYOUT_H_
#define TROVANE_LASTUSER_RECORD_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace trovane::record_layout {

inline constexpr uint8_t kRecordLead = 0x13;  // first byte of every record
inline constexpr size_t kLeadZeros = 13;      // 00h bytes after it
// Four text slots, each one length byte and kSlotText bytes: the text, then
// spaces. The log's columns give no slot field more than 20 bytes (14h).
inline constexpr size_t kFirstSlot = 1 + kLeadZeros;
inline constexpr size_t kSlots = 4;
inline constexpr size_t kSlotText = 40;
inline constexpr size_t kSlotSize = 1 + kSlotText;
inline constexpr uint8_t kLongestSlotText = 0x14;
// Then 05h (the full length of Field7), Field7, six 00h bytes, 0Bh (the
// full length of Field1, the year and the two spaces), Field1, the year
// in four digits and two spaces. Field7 and Field1 hold at most 5 bytes
// and are not filled up.
inline constexpr size_t kField7Lead = kFirstSlot + kSlots * kSlotSize;
inline constexpr uint8_t kField7LeadByte = 0x05;
inline constexpr size_t kField7Zeros = 6;
inline constexpr uint8_t kField1LeadByte = 0x0B;
inline constexpr size_t kFieldMost = 5;
inline constexpr size_t kYearDigits = 4;
inline constexpr const char* kRecordEnd = "  ";
inline constexpr size_t kRecordEndSize = 2;
// The longest record: both short fields at full length.
inline constexpr size_t kLongestRecord = kField7Lead + 1 + kFieldMost +
                                         kField7Zeros + 1 + kFieldMost +
                                         kYearDigits + kRecordEndSize;
static_assert(kField7Lead == 178 && kLongestRecord == 202);

// Field text: anything but the bytes the log reader never lets through,
// 00h (dropped) and 1Ah (the log's end), so that a record holds no 1Ah.
inline constexpr uint8_t kEndOfFileByte = 0x1A;
inline constexpr bool IsFieldByte(uint8_t byte) {
  return byte != 0x00 && byte != kEndOfFileByte;
}

}  // namespace trovane::record_layout

#endif  // TROVANE_LASTUSER_RECORD_LAYOUT_H_
