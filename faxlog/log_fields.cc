#include "faxlog/log_fields.h"

namespace trovane {
namespace {

// The bytes of columns `column` to `column + length - 1` (counted from 1),
// or as many of them as the line holds.
Text Cut(const Text& line, size_t column, size_t length) {
  if (line.size() < column) return Text();
  return line.substr(column - 1, length);
}

Text CutAndClean(const Text& line, size_t column, size_t length) {
  return CleanLogField(Cut(line, column, length));
}

}  // namespace

Text CleanLogField(const Text& field) {
  // BGFAX right-aligns some entries in their columns; three passes that
  // each drop one leading space are all the cleaning the fields get.
  size_t drop = 0;
  while (drop < 3 && drop < field.size() && field[drop] == ' ') ++drop;
  return field.substr(drop);
}

LogFields ExtractLogFields(const Text& line) {
  LogFields fields;
  fields.Field33 = CutAndClean(line, 33, 12);
  fields.Field46 = CutAndClean(line, 46, 20);
  fields.Field72 = CutAndClean(line, 72, 8);
  fields.Field18 = CutAndClean(line, 18, 8);
  fields.Field1 = CutAndClean(line, 1, 5);
  fields.Field7 = CutAndClean(line, 7, 5);
  return fields;
}

}  // namespace trovane
