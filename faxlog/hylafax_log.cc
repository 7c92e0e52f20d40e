#include "faxlog/hylafax_log.h"

#include <string_view>
#include <vector>

#include "faxlog/receiver_fields.h"
#include "runtime/path_preparation.h"

namespace trovane {
namespace {

using View = std::string_view;

// Where each field of a RECV line is, counted in tab-separated pieces.
// Before the quoted fields nothing holds a raw tab, so the pieces are the
// fields there.
struct RecvShape {
  size_t modem;
  size_t qfile;
  size_t commid;  // npos: none
  size_t local;   // the first quoted field
};
constexpr size_t kNone = Text::npos;
// HylaFAX 4.0 and later: with the commid. Before it: without.
constexpr RecvShape kWithCommid{3, 4, 2, 7};
constexpr RecvShape kWithoutCommid{2, 3, kNone, 6};

// "MM/DD/YY HH:MM", the date HylaFAX writes (strftime's "%D %H:%M").
bool IsLogDate(View date) {
  return date.size() == 14 && TwoDigits(date, 0) && date[2] == '/' &&
         TwoDigits(date, 3) && date[5] == '/' && TwoDigits(date, 6) &&
         date[8] == ' ' && TwoDigits(date, 9) && date[11] == ':' &&
         TwoDigits(date, 12);
}

// A record type: SEND, RECV, CALL, POLL, PAGE, UNSENT, SUBMIT, ...
bool IsRecordType(View type) {
  if (type.empty()) return false;
  for (char c : type) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// A duration as HylaFAX writes it: digits and colons, "0:00:20".
bool IsDuration(View text) {
  if (text.empty() || text.front() == ':' || text.back() == ':') return false;
  for (char c : text) {
    if ((c < '0' || c > '9') && c != ':') return false;
  }
  return true;
}

std::vector<View> SplitTabs(View line) {
  std::vector<View> pieces;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == View::npos) {
      pieces.push_back(line.substr(start));
      return pieces;
    }
    pieces.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// The four fields after the TSI: params, pages, jobtime and conntime, each
// closed by a tab or the line's end. Returns where the reason starts (or
// the line's end), or npos when `at` does not begin them.
size_t AfterNumbers(View line, size_t at) {
  for (int field = 0; field < 4; ++field) {
    const size_t tab = line.find('\t', at);
    const View text =
        line.substr(at, tab == View::npos ? View::npos : tab - at);
    const bool fits = field < 2 ? AllDigits(text) : IsDuration(text);
    if (!fits) return View::npos;
    if (tab == View::npos) return field == 3 ? line.size() : View::npos;
    at = tab + 1;
  }
  return at;
}

// The file's name, at most 12 bytes, keeping what tells it apart.
Text FaxName(View qfile) {
  const size_t slash = qfile.rfind('/');
  View name = slash == View::npos ? qfile : qfile.substr(slash + 1);
  if (name.size() > kNameWidth) {
    const size_t dot = name.rfind('.');
    if (dot != View::npos && dot > 0) name = name.substr(0, dot);
  }
  if (name.size() > kNameWidth) name = name.substr(name.size() - kNameWidth);
  return PrintableField(name, kNameWidth);
}

}  // namespace

Text ReceiverDeviceName(const Text& device) {
  constexpr View kDev = "/dev/";
  if (View(device).substr(0, kDev.size()) == kDev) {
    return device.substr(kDev.size());
  }
  return device;
}

Text BuildHylafaxLogPath(const Text& hylafax_value) {
  const Text spool =
      hylafax_value.empty() ? Text(kHylafaxDefaultSpool) : hylafax_value;
  return DirectoryForJoin(spool) + kHylafaxLogName;
}

bool HylafaxReception(const Text& line, const Text& device, LogFields* fields,
                      bool* malformed) {
  *malformed = true;
  const View text(line);
  const std::vector<View> pieces = SplitTabs(text);
  if (pieces.size() < 2 || !IsLogDate(pieces[0]) || !IsRecordType(pieces[1])) {
    return false;
  }
  if (pieces[1] != "RECV") {
    *malformed = false;
    return false;
  }
  // The sender of a reception is always "fax"; where it stands tells the
  // two shapes apart (before 4.0 the commid was not there).
  RecvShape shape;
  if (pieces.size() >= 14 && pieces[6] == "fax") {
    shape = kWithCommid;
  } else if (pieces.size() >= 13 && pieces[5] == "fax") {
    shape = kWithoutCommid;
  } else {
    return false;
  }

  // Offset of the first quoted field: the pieces before it and their tabs.
  size_t at = 0;
  for (size_t i = 0; i < shape.local; ++i) at += pieces[i].size() + 1;
  // "local"<TAB>"TSI"<TAB>params...: the TSI ends at the first quote that
  // the four numbers follow; the local number, at its first closing quote.
  if (text.substr(at, 1) != "\"") return false;
  const size_t local_end = text.find("\"\t\"", at + 1);
  if (local_end == View::npos) return false;
  const size_t tsi = local_end + 3;
  size_t tsi_end = tsi;
  size_t reason = View::npos;
  for (;;) {
    tsi_end = text.find("\"\t", tsi_end);
    if (tsi_end == View::npos) return false;
    reason = AfterNumbers(text, tsi_end + 2);
    if (reason != View::npos) break;
    ++tsi_end;
  }
  // The reason: quoted, up to the first quote that the line's end or the
  // next quoted field (the caller ID's) follows.
  if (text.substr(reason, 1) != "\"") return false;
  size_t reason_end = reason + 1;
  for (;;) {
    reason_end = text.find('"', reason_end);
    if (reason_end == View::npos) return false;
    if (reason_end + 1 == text.size() ||
        text.substr(reason_end + 1, 2) == "\t\"") {
      break;
    }
    ++reason_end;
  }
  *malformed = false;

  const Text wanted = ReceiverDeviceName(device);
  if (!wanted.empty() && pieces[shape.modem] != wanted) return false;

  const View qfile = pieces[shape.qfile];
  const View why = text.substr(reason + 1, reason_end - reason - 1);
  fields->Field1 = MonthDay(text, 0);
  fields->Field7 = Text(text.substr(9, kTimeWidth));
  fields->Field18.clear();
  fields->Field33 = !qfile.empty()          ? FaxName(qfile)
                    : shape.commid != kNone ? FaxName(pieces[shape.commid])
                                            : Text();
  fields->Field46 = PrintableField(text.substr(tsi, tsi_end - tsi), kIdWidth);
  fields->Field72 = PrintableField(why, kNotesWidth);
  if (fields->Field72.empty()) fields->Field72 = kNotesFinished;
  return true;
}

}  // namespace trovane
