// The six text fields cut from the last line of the fax log and cleaned.
// Each is named by the log column it starts at; any of them may be empty.
#ifndef TROVANE_FAXLOG_LOG_FIELDS_H_
#define TROVANE_FAXLOG_LOG_FIELDS_H_

#include <cstddef>
#include <cstdint>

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

// Where a line holds a field: its first column (counted from 1) and its
// width.
struct FieldPlace {
  uint8_t column;
  uint8_t width;
};
inline constexpr FieldPlace kPlaceField1{1, 5};
inline constexpr FieldPlace kPlaceField7{7, 5};
inline constexpr FieldPlace kPlaceField18{18, 8};
inline constexpr FieldPlace kPlaceField33{33, 12};
inline constexpr FieldPlace kPlaceField46{46, 20};
inline constexpr FieldPlace kPlaceField72{72, 8};

// A field cut out of a line and cleaned, as the `size` bytes of the line
// from `start` on.
struct FieldCut {
  size_t start;
  size_t size;
};
FieldCut CutField(const char* line, size_t n, FieldPlace place);

// Cuts the six fields out of the last log line at their fixed columns and
// cleans each one. Columns are byte positions counted from 1; a line too
// short for a field leaves it cut short or empty. Never fails.
LogFields ExtractLogFields(const Text& line);

// Removes at most three leading spaces (20h) from a cut field; any other
// byte, and every space after the third, stays.
Text CleanLogField(const Text& field);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_LOG_FIELDS_H_
