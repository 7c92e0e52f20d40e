// The Lastuser record that hands one fax reception over to Mcmail.
#ifndef TROVANE_LASTUSER_LASTUSER_RECORD_H_
#define TROVANE_LASTUSER_LASTUSER_RECORD_H_

#include "faxlog/log_fields.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace trovane {

// The record's bytes for these fields and year: 192 bytes plus the lengths
// of Field7 and Field1 (202 with both at their full five bytes).
Text LastuserRecord(const LogFields& fields, int year);

// Writes one record to the Lastuser file that OpenLastuserFile opened,
// piece by piece, with the year RecordYear gives Field1 by today's date,
// taken now. The bytes wait in the file's write buffer and reach the file
// when the file is closed.
void WriteLastuserRecord(Runtime& runtime, const LogFields& fields);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_LASTUSER_RECORD_H_
