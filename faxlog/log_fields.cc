#include "faxlog/log_fields.h"

namespace trovane {
namespace {

Text CutAndClean(const Text& line, FieldPlace place) {
  const FieldCut cut = CutField(line.data(), line.size(), place);
  return line.substr(cut.start, cut.size);
}

// BGFAX right-aligns some entries in their columns; three passes that
// each drop one leading space are all the cleaning the fields get.
size_t SpacesDropped(const char* field, size_t n) {
  size_t drop = 0;
  while (drop < 3 && drop < n && field[drop] == ' ') ++drop;
  return drop;
}

}  // namespace

FieldCut CutField(const char* line, size_t n, FieldPlace place) {
  // The bytes of the field's columns, or as many of them as the line holds.
  if (n < place.column) return {0, 0};
  size_t start = place.column - 1u;
  size_t size = n - start < place.width ? n - start : place.width;
  const size_t drop = SpacesDropped(line + start, size);
  return {start + drop, size - drop};
}

Text CleanLogField(const Text& field) {
  return field.substr(SpacesDropped(field.data(), field.size()));
}

LogFields ExtractLogFields(const Text& line) {
  LogFields fields;
  fields.Field33 = CutAndClean(line, kPlaceField33);
  fields.Field46 = CutAndClean(line, kPlaceField46);
  fields.Field72 = CutAndClean(line, kPlaceField72);
  fields.Field18 = CutAndClean(line, kPlaceField18);
  fields.Field1 = CutAndClean(line, kPlaceField1);
  fields.Field7 = CutAndClean(line, kPlaceField7);
  return fields;
}

}  // namespace trovane
