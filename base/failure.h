// How a failure travels: the failing operation raises its error number and
// the call site of the program-level operation; an attempt boundary, run by
// the program's top level (and by the fatal stop's close step), learns which
// failure ended its step. Nothing returns an error code.
//
// The raise leaves every frame between it and its attempt without running
// their destructors when the build has no C++ exceptions (the attempt is a
// long jump then). So nothing that lives across a step may own a handle or
// memory that must be given back: the state of a run (Runtime, OpenFiles,
// Console) is made of fixed buffers and is checked to be trivially
// destructible where it is declared.
#ifndef TROVANE_BASE_FAILURE_H_
#define TROVANE_BASE_FAILURE_H_

#include <cstdint>
#include <memory>
#include <type_traits>

#include "base/text.h"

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
Text FormatCallSite(CallSite site);

// Ends the current step of the innermost attempt with the failure.
[[noreturn]] void Raise(int number, CallSite site);

// Ends the current step of the innermost attempt because redirected
// standard input ended during a key poll: the run ends at once as a normal
// end of run.
[[noreturn]] void RaiseEndOfInput();

// What ended an attempted step.
struct Outcome {
  enum class Kind { kDone, kFailure, kEndOfInput };
  Kind kind = Kind::kDone;
  // The failure's number and site; meaningful for kFailure only.
  int number = 0;
  CallSite site;

  bool done() const { return kind == Kind::kDone; }
  bool failed() const { return kind == Kind::kFailure; }
  bool end_of_input() const { return kind == Kind::kEndOfInput; }
};

// Runs step(context). Returns kDone when it returned, else what it raised.
// Attempts nest: a raise ends the innermost one still running. A raise
// outside every attempt ends the process abnormally.
Outcome AttemptCall(void (*step)(void*), void* context);

// Attempt([&] { ... }) for any callable without arguments.
template <class F>
Outcome Attempt(F&& step) {
  using Step = std::remove_reference_t<F>;
  return AttemptCall([](void* context) { (*static_cast<Step*>(context))(); },
                     const_cast<void*>(static_cast<const volatile void*>(
                         std::addressof(step))));
}

}  // namespace trovane

#endif  // TROVANE_BASE_FAILURE_H_
