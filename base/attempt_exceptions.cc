// Raise and attempt on C++ exceptions, for the hosted builds.
#include <new>

#include "base/failure.h"
#include "base/messages.h"

namespace trovane {
namespace {

// What a raise throws; only AttemptCall catches them.
struct RaisedFailure {
  int number;
  CallSite site;
};
struct RaisedEndOfInput {};

}  // namespace

void Raise(int number, CallSite site) {
  throw RaisedFailure{number, site};
}

void RaiseEndOfInput() {
  throw RaisedEndOfInput{};
}

Outcome AttemptCall(void (*step)(void*), void* context) {
  try {
    step(context);
  } catch (const RaisedFailure& failure) {
    return Outcome{Outcome::Kind::kFailure, failure.number, failure.site};
  } catch (const RaisedEndOfInput&) {
    return Outcome{Outcome::Kind::kEndOfInput, 0, CallSite{}};
  } catch (const std::bad_alloc&) {
    // The host's heap ran out where no bound of the program's own was
    // checked: that is memory running out somewhere in the run.
    return Outcome{Outcome::Kind::kFailure, kOutOfMemory, kSiteOutOfMemory};
  }
  return Outcome{};
}

}  // namespace trovane
