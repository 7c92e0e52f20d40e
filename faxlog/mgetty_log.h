// mgetty's log of one modem (mg_<device>.log) as a source of faxes: one
// line of it turned into the six fields BGFAX's line would have held for
// the same fax. Platform-free; not in the MS-DOS build.
//
// A reception is the audit line mgetty writes when a fax call ends:
//   MM/DD HH:MM:SS ##### fax dev=ttyS0, pid=28541, caller='12125550147',
//   name='Spike Sender', id='+1 212 555 0147', +FHNG=000, pages=1/0,
//   time=00:00:21
// (on one line; older versions write caller=none without quotes, no name
// and pages=1). The quoted values are written raw: the ID ends at the last
// "', +FHNG=" of the line, the caller and the name at the first quote that
// the next field's name follows.
#ifndef TROVANE_FAXLOG_MGETTY_LOG_H_
#define TROVANE_FAXLOG_MGETTY_LOG_H_

#include "base/text.h"
#include "faxlog/log_fields.h"

namespace trovane {

// The folder of mgetty's logs a missing or empty MGETTY_LOG stands for,
// and the modem an empty device names.
inline constexpr char kMgettyDefaultLogFolder[] = "/var/log/mgetty";
inline constexpr char kMgettyDefaultDevice[] = "ttyS0";

// One line of an mgetty log: true with the six fields when it is a fax
// reception ("##### fax dev=..."). False otherwise, with *malformed telling
// a line that is not of the log's format (no "MM/DD HH:MM:SS " stamp, a
// fax line of no known shape) from one that is (mgetty's other lines, a
// data call, the "--" between sessions, an empty line).
//   Field1 date MM-DD, Field7 time HH:MM, Field18 blank (the log gives no
//   byte count), Field33 "HHMMSS.PID" from the line's time and the last
//   five digits of mgetty's pid, which together tell one fax from another
//   on that modem, Field46 the ID, Field72 "Finished" for +FHNG=000, else
//   "FHNG " and the hang-up code (a failed reception). All fields are
//   PrintableField's.
bool MgettyReception(const Text& line, LogFields* fields, bool* malformed);

// $MGETTY_LOG/mg_<device>.log: the value of MGETTY_LOG (the default folder
// when it is empty; one trailing separator dropped), then "mg_", the
// device (kMgettyDefaultDevice when empty; "/dev/" before it dropped) and
// ".log".
Text BuildMgettyLogPath(const Text& mgetty_log_value, const Text& device);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_MGETTY_LOG_H_
