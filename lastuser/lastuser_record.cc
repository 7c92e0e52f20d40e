#include "lastuser/lastuser_record.h"

#include <vector>

#include "base/failure.h"
#include "lastuser/record_layout.h"
#include "lastuser/record_year.h"
#include "runtime/close.h"

namespace trovane {
namespace {

using namespace record_layout;

// One length byte, the text, then spaces up to the slot width. The log
// columns give no field more than 20 bytes, so the slot never cuts one;
// a longer text would be cut at the slot width so that every slot keeps its
// place in the record.
Text Slot(const Text& text) {
  Text shown = text.substr(0, kSlotText);
  Text slot(1, static_cast<char>(shown.size()));
  slot += shown;
  slot.append(kSlotText - shown.size(), ' ');
  return slot;
}

// Four ASCII digits. DOS dates run from 1980 to 2099; a clock outside four
// digits keeps its last four, so that the record keeps its length.
Text YearDigits(int year) {
  int value = ((year % 10000) + 10000) % 10000;
  Text digits(kYearDigits, '0');
  for (size_t i = kYearDigits; i-- > 0; value /= 10) {
    digits[i] = static_cast<char>('0' + value % 10);
  }
  return digits;
}

// The record as the sequence of pieces it is written in.
std::vector<Text> RecordPieces(const LogFields& fields, int year) {
  return {
      Text(1, char(kRecordLead)),
      Text(kLeadZeros, '\0'),
      // The slots' order is Mcmail's, not the order of the log columns.
      Slot(fields.Field46),
      Slot(fields.Field72),
      Slot(fields.Field18),
      Slot(fields.Field33),
      Text(1, char(kField7LeadByte)),
      fields.Field7,
      Text(kField7Zeros, '\0'),
      Text(1, char(kField1LeadByte)),
      fields.Field1,
      YearDigits(year),
      kRecordEnd,
  };
}

}  // namespace

Text LastuserRecord(const LogFields& fields, int year) {
  Text record;
  for (const Text& piece : RecordPieces(fields, year)) record += piece;
  return record;
}

void WriteLastuserRecord(Runtime& runtime, const LogFields& fields) {
  const int year = RecordYearToday(runtime.platform.system, fields.Field1);
  for (const Text& piece : RecordPieces(fields, year)) {
    WriteBytes(runtime, runtime.files.lastuser, piece, kSiteWriteRecord);
  }
}

}  // namespace trovane
