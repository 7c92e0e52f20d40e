// Raise and attempt on the compiler's own setjmp and longjmp, for builds
// without C++ exceptions. Each running attempt keeps its jump buffer in its
// own stack frame, linked to the attempt around it; a raise jumps to the
// innermost one and takes it off the chain. Frames jumped over run no
// destructors, which is why a step may own nothing (see failure.h).
#include "base/failure.h"

namespace trovane {
namespace {

struct Attempting {
  // The layout __builtin_setjmp wants: five words.
  void* jump[5];
  Attempting* outer;
  Outcome outcome;
};

Attempting* innermost = nullptr;

[[noreturn]] void JumpOut(const Outcome& outcome) {
  Attempting* attempt = innermost;
  // No attempt to end: the program's top level failed to set one.
  if (attempt == nullptr) __builtin_trap();
  innermost = attempt->outer;
  attempt->outcome = outcome;
  __builtin_longjmp(attempt->jump, 1);
}

}  // namespace

void Raise(int number, CallSite site) {
  JumpOut(Outcome{Outcome::Kind::kFailure, number, site});
}

void RaiseEndOfInput() {
  JumpOut(Outcome{Outcome::Kind::kEndOfInput, 0, CallSite{}});
}

Outcome AttemptCall(void (*step)(void*), void* context) {
  Attempting attempt;
  attempt.outer = innermost;
  attempt.outcome = Outcome{};
  innermost = &attempt;
  if (__builtin_setjmp(attempt.jump) == 0) {
    step(context);
    innermost = attempt.outer;
    return Outcome{};
  }
  // Back from a raise, which has already taken this attempt off the chain.
  // The frame is read through a pointer the compiler cannot see through, so
  // nothing of it is taken from a register the jump has clobbered.
  Attempting* volatile self = &attempt;
  return self->outcome;
}

}  // namespace trovane
