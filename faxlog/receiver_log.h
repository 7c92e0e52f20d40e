// Reading a Linux fax receiver's log (HylaFAX's xferfaxlog, an mgetty log)
// for its receptions. Platform-free; not in the MS-DOS build.
//
// Unlike FAXIN.LOG, these logs are written by Unix programs: a line ends
// at LF (a CR before it is dropped), and every line is looked at, as the
// newest reception is seldom the last line (HylaFAX writes the call's CALL
// line after the RECV line, mgetty goes on logging after the fax).
#ifndef TROVANE_FAXLOG_RECEIVER_LOG_H_
#define TROVANE_FAXLOG_RECEIVER_LOG_H_

#include <cstdint>

#include "faxlog/log_fields.h"
#include "runtime/runtime.h"

namespace trovane {

// One line of a receiver's log (hylafax_log.h, mgetty_log.h): true with the
// fields of a reception on `device`; false otherwise, *malformed telling a
// line not of the log's format.
using ReceptionOfLine = bool (*)(const Text& line, const Text& device,
                                 LogFields* fields, bool* malformed);

// MgettyReception in that form: mgetty keeps one log per modem, so the
// device picks the log and every line of it is that modem's.
bool MgettyReceptionOnDevice(const Text& line, const Text& device,
                             LogFields* fields, bool* malformed);

// Where each reception goes, oldest first, as the log is read.
class ReceptionSink {
 public:
  virtual void Reception(const LogFields& fields) = 0;

 protected:
  ~ReceptionSink() = default;
};

// Only this many bytes of a line are held. A longer line is judged by them:
// skipped when they are a line of the log that is no reception (mgetty
// logs whole frames on one line), malformed otherwise (a reception's
// fields cannot be trusted from part of its line).
inline constexpr size_t kReceiverLineLimit = 4096;

struct ReceiverLog {
  LogFields newest;        // the last reception in the log
  int64_t receptions = 0;  // how many there are
  int64_t malformed = 0;   // lines skipped as not of the log's format
};

// Prepares `path` (noting `source`, the variable it came from, for a
// failure's line), opens the log read-only, reads it to its end through
// `reception`, closes it and returns what it found; `sink`, when given,
// gets every reception. The log is never written or locked. Every failure
// raises as the BGFAX log's do: path refused (64, 68), open refused (76,
// 70/75, 53), a read refused; a log that holds no reception (of `device`)
// raises 62, "Input past end of file", as an empty FAXIN.LOG does.
ReceiverLog ReadReceiverLog(Runtime& runtime, const char* source,
                            const Text& path, ReceptionOfLine reception,
                            const Text& device, ReceptionSink* sink = nullptr);

}  // namespace trovane

#endif  // TROVANE_FAXLOG_RECEIVER_LOG_H_
