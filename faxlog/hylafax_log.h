// HylaFAX's transfer log (xferfaxlog) as a source of faxes: one line of it
// turned into the six fields BGFAX's line would have held for the same fax.
// Platform-free; not in the MS-DOS build.
//
// A reception is a RECV line, tab-separated:
//   date RECV commid modem qfile jobtag fax "local" "TSI" params pages
//   jobtime conntime "reason" ["CIDName" "CIDNumber" "callid" "" "dcs" ...]
// (HylaFAX before 4.0 wrote no commid). Only the job tag is escaped: the
// quoted fields are written raw, so a TSI may hold tabs and quotes. The
// TSI's end is found by what follows it (the four numbers), the local
// number's at its first closing quote, the reason's at the first quote
// that the line's end or a tab and the next quoted field follow.
#ifndef TROVANE_FAXLOG_HYLAFAX_LOG_H_
#define TROVANE_FAXLOG_HYLAFAX_LOG_H_

#include "base/text.h"
#include "faxlog/log_fields.h"

namespace trovane {

// The spool a missing or empty HYLAFAX stands for.
inline constexpr char kHylafaxDefaultSpool[] = "/var/spool/hylafax";

// The log in the spool.
inline constexpr char kHylafaxLogName[] = "\\log\\xferfaxlog";

// One line of xferfaxlog: true with the six fields when it is a reception
// (RECV) on `device` (any modem when `device` is empty; "/dev/" before it
// is dropped). False otherwise, with *malformed telling a line that is not
// of the log's format (no date, no record type, a RECV line of no known
// shape) from one that is (CALL, SEND, POLL, another modem's reception).
//   Field1 date MM-DD, Field7 time HH:MM, Field18 blank (the log gives no
//   byte count), Field33 the received file's name (below), Field46 the TSI,
//   Field72 "Finished", or the reason when HylaFAX gave one (a failed or
//   partial reception).
// The name: the file name of qfile without its folder
// ("recvq/fax000000001.tif"); cut to 12 bytes, it loses its extension
// first, then its leading bytes ("fax000000001"), as the sequence number
// at its end is what tells the faxes apart. A line with no qfile takes the
// commid. All fields are PrintableField's.
bool HylafaxReception(const Text& line, const Text& device, LogFields* fields,
                      bool* malformed);

// $HYLAFAX/log/xferfaxlog: the value of HYLAFAX (kHylafaxDefaultSpool when
// it is empty; one trailing separator dropped) followed by kHylafaxLogName.
Text BuildHylafaxLogPath(const Text& hylafax_value);

// The modem's name as the receivers' logs give it: `device` without a
// leading "/dev/".
Text ReceiverDeviceName(const Text& device);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_HYLAFAX_LOG_H_
