// What the Linux fax receivers' log parsers (hylafax_log.h, mgetty_log.h)
// share: turning the bytes a receiver logged into fields the Lastuser
// record can hold, at BGFAX's widths. Not in the MS-DOS build, which reads
// only FAXIN.LOG.
#ifndef TROVANE_FAXLOG_RECEIVER_FIELDS_H_
#define TROVANE_FAXLOG_RECEIVER_FIELDS_H_

#include <cstddef>
#include <string_view>

#include "base/text.h"

namespace trovane {

// BGFAX's widths of the six fields (log_fields.h).
inline constexpr size_t kDateWidth = 5;   // Field1, MM-DD
inline constexpr size_t kTimeWidth = 5;   // Field7, HH:MM
inline constexpr size_t kNameWidth = 12;  // Field33, the fax file
inline constexpr size_t kIdWidth = 20;    // Field46, the sender's ID
inline constexpr size_t kNotesWidth = 8;  // Field72, the notes

// The notes of a reception that ended well, as BGFAX writes them.
inline constexpr char kNotesFinished[] = "Finished";

// `bytes` as code page 437 text the record can carry, at most `width`
// bytes: blanks at either end dropped (a station ID is padded to 20 by the
// sending fax machine), printable ASCII (20h-7Eh) kept, and everything
// else, each well-formed UTF-8 character as one and every other byte on its
// own, written as "?". The receivers log the remote's bytes raw, in no
// known code page; a control byte (1Ah among them) must never reach the
// record.
Text PrintableField(std::string_view bytes, size_t width);

// Two ASCII digits at `at`.
bool TwoDigits(std::string_view text, size_t at);

// "MM?DD" at `at` (any separator) as BGFAX's date, "MM-DD".
Text MonthDay(std::string_view text, size_t at);

// True when `text` is one or more ASCII digits.
bool AllDigits(std::string_view text);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_RECEIVER_FIELDS_H_
