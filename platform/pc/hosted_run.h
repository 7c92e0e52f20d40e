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
  // below glibc's thresholds for mapping a block of its own (128 KiB) and
  // for giving the top of the heap back.
  static constexpr size_t kRunRoom = 96 * 1024;

  // Takes the reserve and installs the handler that gives it back. The
  // pages are not touched: what a limit on the address space counts is the
  // allocation, and a page first written only when the reserve is needed
  // costs a run that never needs it nothing.
  static void Take() {
#if defined(__GLIBC__)
    // The heap grows by what is asked, not by a further 128 KiB each time:
    // with the address space nearly used up, that pad alone is refused.
    mallopt(M_TOP_PAD, 0);
#endif
    retry_ = std::malloc(kRetryPart);
    report_ = std::malloc(kReportPart);
#if defined(__GLIBC__)
    // Without the pad each step of the heap is a call of its own, and a
    // run takes some ten: the room a run needs is taken in one step here
    // and given back to the heap at once (the heap keeps it, being below
    // the trim threshold), so the run's allocations find it there. Where
    // the address space has no room for it, the heap grows step by step
    // as before.
    void* volatile room = std::malloc(kRunRoom);
    std::free(room);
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
