#include "app/transfer_summary.h"

namespace trovane {

namespace {

// Code page 437 line characters.
constexpr char kSingleLine = '\xC4';  // ─
constexpr char kDoubleLine = '\xCD';  // ═

constexpr int kIndent = 26;

// The middle of every separator: "-─═─-" (C4h, CDh, C4h between the
// dashes).
constexpr char kKnot[] = "-\xC4\xCD\xC4-";

// The rule goes out as 80 one-byte items, so that it fills its row and
// leaves the cursor in the pending column without a line end of its own.
void WriteRule(Console& console) {
  struct Run {
    int count;
    char byte;
  };
  const Run runs[] = {{5, '-'},
                      {15, kSingleLine},
                      {40, kDoubleLine},
                      {15, kSingleLine},
                      {5, '-'}};
  for (const Run& run : runs) {
    for (int i = 0; i < run.count; ++i) console.WriteItem(Text(1, run.byte));
  }
}

void WriteRow(Console& console, const Text& left, int spaces_before,
              const Text& right) {
  console.WriteItem(Text(kIndent, ' '));
  console.WriteItem(left);
  Text middle(spaces_before, ' ');
  middle += kKnot;
  middle += "  ";
  console.WriteItem(middle);
  console.WriteItemLine(right);
}

}  // namespace

void ShowTransferSummary(Console& console, const LogFields& fields) {
  WriteRule(console);
  // From the pending column the indent does not fit, so the fit rule
  // starts the first row on the row below the rule.
  WriteRow(console, fields.Field33, 1, fields.Field46);
  WriteRow(console, fields.Field18, 7, fields.Field72);
  WriteRow(console, fields.Field1, 8, fields.Field7);
  WriteRule(console);
}

}  // namespace trovane
