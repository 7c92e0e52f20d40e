// The run of the program on a hosted machine (POSIX, Windows): the same on
// both, so that a backend only says which machine it builds.
#ifndef TROVANE_PLATFORM_PC_HOSTED_RUN_H_
#define TROVANE_PLATFORM_PC_HOSTED_RUN_H_

#include <cstdlib>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/platform.h"

namespace trovane {

// Memory kept back from the start of the run, so that running out of it
// ends in the "Out of memory" report rather than in an abort: a C++
// exception and the report itself need a little of the heap, and a machine
// whose address space is nearly used up (prlimit --as) has none left by the
// time the allocation that fails throws. Two parts: the first is given
// back at the first failure and the allocation tried again (the machine's
// own set-up, outside any attempt, then still gets what it asked for); the
// second at the next failure, before the std::bad_alloc is thrown, so that
// the exception and the fatal stop have room.
class MemoryReserve {
 public:
  static constexpr size_t kRetryPart = 32 * 1024;
  static constexpr size_t kReportPart = 32 * 1024;
  // What a typical run allocates after the reserve, with room to spare;
  // below glibc's threshold for giving the top of the heap back (128 KiB).
  static constexpr size_t kRunRoom = 96 * 1024;

  // Takes the reserve and installs the handler that gives it back. The
  // pages are not touched: what a limit on the address space counts is the
  // allocation, and a page first written only when the reserve is needed
  // costs a run that never needs it nothing.
  static void Take() {
#if defined(__GLIBC__)
    // The room the rest of the run allocates comes with the reserve, as
    // the pad of the step that takes it: each further step of the heap
    // would be a call of its own, and a run would take some ten.
    mallopt(M_TOP_PAD, kRunRoom);
#endif
    retry_ = std::malloc(kRetryPart);
    report_ = std::malloc(kReportPart);
#if defined(__GLIBC__)
    // From here on the heap grows by what is asked, not by a further pad
    // each time: with the address space nearly used up, the pad alone is
    // what is refused. So too for the reserve, if its step was refused.
    mallopt(M_TOP_PAD, 0);
    if (retry_ == nullptr) retry_ = std::malloc(kRetryPart);
    if (report_ == nullptr) report_ = std::malloc(kReportPart);
#endif
    std::set_new_handler(OnNoMemory);
  }

 private:
  static void OnNoMemory() {
    if (retry_ != nullptr) {
      std::free(retry_);
      retry_ = nullptr;
      return;  // operator new tries again
    }
    std::free(report_);
    report_ = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
  }
  static inline void* retry_ = nullptr;
  static inline void* report_ = nullptr;
};

// Runs `program` on `machine` and gives the machine back (terminal or
// console modes) on every way out. Nothing should leave the program by an
// exception; if something does, the machine is given back before the C++
// runtime reports it and aborts. Only the hosted backends include this:
// it needs exceptions.
template <class Machine>
int RunOnHostedMachine(Machine& machine, int (*program)(Platform&)) {
  Platform platform = machine.platform();
  int code = 0;
  try {
    code = program(platform);
  } catch (...) {
    machine.Restore();
    throw;
  }
  machine.Restore();
  return code;
}

}  // namespace trovane

#endif  // TROVANE_PLATFORM_PC_HOSTED_RUN_H_
