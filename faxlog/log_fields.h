// The six text fields cut from the last line of the fax log and cleaned.
// Each is named by the log column it starts at; any of them may be empty.
#ifndef TROVANE_FAXLOG_LOG_FIELDS_H_
#define TROVANE_FAXLOG_LOG_FIELDS_H_

#include "platform/platform.h"

namespace trovane {

struct LogFields {
  Text Field33;  // at most 12 bytes
  Text Field46;  // at most 20 bytes
  Text Field72;  // at most 8 bytes
  Text Field18;  // at most 8 bytes
  Text Field1;   // at most 5 bytes
  Text Field7;   // at most 5 bytes
};

// Cuts the six fields out of the last log line at their fixed columns and
// cleans each one. Columns are byte positions counted from 1; a line too
// short for a field leaves it cut short or empty. Never fails.
LogFields ExtractLogFields(const Text& line);

// Removes at most three leading spaces (20h) from a cut field; any other
// byte, and every space after the third, stays.
Text CleanLogField(const Text& field);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_LOG_FIELDS_H_
