// How a failure travels: the failing operation raises a Failure with its
// error number and the call site of the program-level operation; `main`
// catches it and runs the fatal stop. Nothing returns an error code.
#ifndef TROVANE_BASE_FAILURE_H_
#define TROVANE_BASE_FAILURE_H_

#include <cstdint>
#include <string>

namespace trovane {

// The program-level operation that failed, printed as SSSS:OOOO. Any stable
// pair will do; each operation of the main sequence has its own.
struct CallSite {
  uint16_t segment = 0;
  uint16_t offset = 0;
  bool operator==(const CallSite&) const = default;
};

// One pair per program-level operation of the main sequence.
inline constexpr CallSite kSiteReadFaxLog{0x1000, 0x0012};  // open the log
inline constexpr CallSite kSiteReadLine{0x1000, 0x0047};    // line reads
inline constexpr CallSite kSiteEndOfLog{0x1000, 0x0065};    // EOF test
inline constexpr CallSite kSiteCloseLog{0x1000, 0x0088};  // close after reading
inline constexpr CallSite kSiteOpenLastuser{0x1000, 0x00C9};
inline constexpr CallSite kSiteWriteRecord{0x1000, 0x0106};
inline constexpr CallSite kSiteCloseAll{0x1000, 0x0131};  // end of transfer
// Memory ran out somewhere in the run; no operation can be named.
inline constexpr CallSite kSiteOutOfMemory{0x1000, 0x0000};

// "SSSS:OOOO" in upper-case hexadecimal.
std::string FormatCallSite(CallSite site);

// Thrown to reach the fatal stop; caught only in the program's top level.
struct Failure {
  int number;
  CallSite site;
};

[[noreturn]] void Raise(int number, CallSite site);

// Thrown when redirected standard input ends during a key poll: the run
// ends at once as a normal end of run.
struct EndOfInput {};

}  // namespace trovane

#endif  // TROVANE_BASE_FAILURE_H_
