/*
 * Recognizes a fax reception in one line of text and turns it into six record fields; separately,
 * it builds the path of a modem's log. The parser cuts known pieces off the front of a view, left
 * to right: Take and TakeValue leave the view at the next piece, so the order of the calls is the
 * order of the line. The views point into the caller's line. The fields are written only after the
 * whole line has matched, so a false return leaves them as they were.
 */
#include "faxlog/mgetty_log.h"

#include <string_view>

#include "faxlog/hylafax_log.h"
#include "faxlog/receiver_fields.h"
#include "runtime/path_preparation.h"

namespace trovane {
namespace {

using View = std::string_view;

// "MM/DD HH:MM:SS " before every line mgetty logs.
constexpr size_t kStampLength = 15;
bool HasStamp(View line) {
  // The length test comes first, so the fixed indexes after it stay inside the line. Only the
  // shape counts: 99/99 passes as a date.
  return line.size() >= kStampLength && TwoDigits(line, 0) && line[2] == '/' &&
         TwoDigits(line, 3) && line[5] == ' ' && TwoDigits(line, 6) &&
         line[8] == ':' && TwoDigits(line, 9) && line[11] == ':' &&
         TwoDigits(line, 12) && line[14] == ' ';
}

// What mgetty writes between sessions and around its own start.
bool IsSeparator(View line) {
  for (char c : line) {
    if (c != '-' && c != ' ') return false;
  }
  return true;
}

bool IsDuration(View text) {
  if (text.empty()) return false;
  for (char c : text) {
    if ((c < '0' || c > '9') && c != ':') return false;
  }
  return true;
}

// Takes `prefix` off the front of `rest`.
bool Take(View& rest, View prefix) {
  // substr clamps to what is left, so a short rest just compares unequal, and a mismatch leaves
  // rest unchanged.
  if (rest.substr(0, prefix.size()) != prefix) return false;
  rest.remove_prefix(prefix.size());
  return true;
}

// A quoted value closed by "', " and one of `next` (each a field's name
// with its "='"), or, unquoted, a value up to ", ". `rest` is left at the
// next field.
bool TakeValue(View& rest, View next_a, View next_b) {
  if (Take(rest, "'")) {
    // A quote inside the value is passed over unless a field's name follows it: in O'Neil, Pat',
    // id=' the first quote has no comma after it, so the value ends at the second.
    for (size_t at = 0;; ++at) {
      at = rest.find("', ", at);
      if (at == View::npos) return false;
      const View after = rest.substr(at + 3);
      if (after.substr(0, next_a.size()) == next_a ||
          after.substr(0, next_b.size()) == next_b) {
        rest.remove_prefix(at + 3);
        return true;
      }
    }
  }
  const size_t comma = rest.find(", ");
  if (comma == View::npos || rest.substr(0, comma).find('\'') != View::npos) {
    return false;
  }
  rest.remove_prefix(comma + 2);
  return true;
}

// ", pages=N[/M], time=HH:MM:SS" after the hang-up code, to the end.
bool IsTail(View rest) {
  if (!Take(rest, ", pages=")) return false;
  const size_t comma = rest.find(", time=");
  if (comma == View::npos) return false;
  const View pages = rest.substr(0, comma);
  const size_t slash = pages.find('/');
  // 1/0 is checked as 1 and 0, a plain 3 as a whole. AllDigits refuses an empty text, so 1/ fails.
  if (slash == View::npos ? !AllDigits(pages)
                          : !AllDigits(pages.substr(0, slash)) ||
                                !AllDigits(pages.substr(slash + 1))) {
    return false;
  }
  View time = rest.substr(comma + 7);
  while (!time.empty() && (time.back() == ' ' || time.back() == '\r')) {
    time.remove_suffix(1);
  }
  return IsDuration(time);
}

}  // namespace

Text BuildMgettyLogPath(const Text& mgetty_log_value, const Text& device) {
  const Text folder = mgetty_log_value.empty() ? Text(kMgettyDefaultLogFolder)
                                               : mgetty_log_value;
  const Text name =
      device.empty() ? Text(kMgettyDefaultDevice) : ReceiverDeviceName(device);
  return DirectoryForJoin(folder) + "\\mg_" + name + ".log";
}

bool MgettyReception(const Text& line, LogFields* fields, bool* malformed) {
  const View text(line);
  *malformed = false;
  if (IsSeparator(text)) return false;
  *malformed = true;
  // From here each early return reports a malformed line, except the one for stamped lines that
  // are no fax.
  if (!HasStamp(text)) return false;
  View rest = text.substr(kStampLength);
  if (!Take(rest, "##### fax dev=")) {
    *malformed = false;
    return false;
  }
  // dev=NAME, pid=DIGITS, caller=..., [name='...', ]id='...', +FHNG=...
  const size_t dev_end = rest.find(", pid=");
  if (dev_end == 0 || dev_end == View::npos) return false;
  rest.remove_prefix(dev_end + 6);
  const size_t pid_end = rest.find(", ");
  if (pid_end == View::npos) return false;
  const View pid = rest.substr(0, pid_end);
  if (!AllDigits(pid)) return false;
  rest.remove_prefix(pid_end + 2);
  if (!Take(rest, "caller=") || !TakeValue(rest, "name='", "id='")) {
    return false;
  }
  // An absent name leaves rest untouched, so such a line goes straight on to the ID.
  if (Take(rest, "name=") && !TakeValue(rest, "id='", "id='")) return false;
  if (!Take(rest, "id='")) return false;
  const size_t id_end = rest.rfind("', +FHNG=");
  if (id_end == View::npos) return false;
  const View id = rest.substr(0, id_end);
  View after = rest.substr(id_end + 9);
  const size_t code_end = after.find(',');
  const View code = after.substr(0, code_end);
  if (code_end == View::npos || !AllDigits(code)) return false;
  // The comma stays in front, because IsTail matches it as part of its first piece.
  after.remove_prefix(code_end);
  if (!IsTail(after)) return false;
  *malformed = false;

  fields->Field1 = MonthDay(text, 0);
  fields->Field7 = Text(text.substr(6, kTimeWidth));
  fields->Field18.clear();
  Text name(text.substr(6, 2));
  name += text.substr(9, 2);
  name += text.substr(12, 2);
  name += '.';
  // 4194301 becomes 94301, which keeps the whole name within 12 bytes.
  name += pid.size() > 5 ? pid.substr(pid.size() - 5) : pid;
  fields->Field33 = name;
  fields->Field46 = PrintableField(id, kIdWidth);
  // AllDigits has ruled out an empty code, so this means one or more zeros.
  if (code.find_first_not_of('0') == View::npos) {
    fields->Field72 = kNotesFinished;
  } else {
    fields->Field72 = PrintableField("FHNG " + Text(code), kNotesWidth);
  }
  return true;
}

}  // namespace trovane
