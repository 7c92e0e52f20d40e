#include "platform/posix/fatal_signals.h"

#include <errno.h>
#include <signal.h>

namespace trovane::posix {
namespace {

constexpr int kMaxSteps = 4;
constexpr int kMaxSignal = 65;  // NSIG on Linux; the real-time ones below it

// Lives outside any object, so that the handler reaches it.
struct State {
  GiveBackStep steps[kMaxSteps] = {};
  volatile sig_atomic_t step_count = 0;
  int takers = 0;
  struct sigaction saved[kMaxSignal] = {};
  bool changed[kMaxSignal] = {};
  bool to_the_end = false;
  // One more signal that ends the run, taken with the others (AlsoFatal).
  int also_ending = 0;
};

State g_state;

// Signals whose default action ends the process, apart from the ones that
// are ignored for the run (SIGINT, SIGQUIT here; SIGPIPE and SIGXFSZ by
// PosixSystem) and the two that cannot be caught. SIGTRAP stays with the
// debugger. The real-time signals are added at run time.
constexpr int kEnding[] = {
    SIGHUP,    SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
    SIGXCPU,   SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV,   SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void OnFatalSignal(int signal_number) {
  const int saved_errno = errno;
  RunGiveBackSteps();
  // SA_RESETHAND has made the disposition the default one already and
  // SA_NODEFER left the signal unblocked: raise() ends the process by it.
  raise(signal_number);
  errno = saved_errno;
}

// One call a signal: the new disposition goes in and the old one comes
// back in the same call. Every signal is held meanwhile (TakeFatalSignals),
// so none reaches the handler given for a moment to a signal that turns
// out to have been ignored.
void Change(int signal_number, const struct sigaction& action) {
  if (signal_number <= 0 || signal_number >= kMaxSignal) return;
  if (g_state.changed[signal_number]) return;
  struct sigaction old {};
  if (sigaction(signal_number, &action, &old) != 0) return;
  // Ignored by whoever started the run (nohup): it stays ignored, and a
  // pending one is dropped as it would have been.
  if (old.sa_handler == SIG_IGN) {
    sigaction(signal_number, &old, nullptr);
    return;
  }
  // Kept to the end, nothing is ever put back, and the old disposition
  // is not written down either.
  if (!g_state.to_the_end) g_state.saved[signal_number] = old;
  g_state.changed[signal_number] = true;
}

}  // namespace

void AddGiveBackStep(GiveBackStep step) {
  for (int i = 0; i < g_state.step_count; ++i) {
    if (g_state.steps[i] == step) return;
  }
  if (g_state.step_count >= kMaxSteps) return;
  g_state.steps[g_state.step_count] = step;
  g_state.step_count = g_state.step_count + 1;
}

void RunGiveBackSteps() {
  for (int i = 0; i < g_state.step_count; ++i) g_state.steps[i]();
}

// The handler's disposition: every signal held while it runs, and the
// default one back before it raises.
struct sigaction Ending() {
  struct sigaction ending {};
  ending.sa_handler = OnFatalSignal;
  sigfillset(&ending.sa_mask);
  ending.sa_flags = SA_RESETHAND | SA_NODEFER;
  return ending;
}

void TakeFatalSignals() {
  if (g_state.takers++ > 0) return;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  // The Ctrl-Break keys' signals, ignored before the terminal is touched:
  // none of them can end the run between its raw mode and the start-up's
  // break state.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigfillset(&ignore.sa_mask);
  Change(SIGINT, ignore);
  Change(SIGQUIT, ignore);
  // No other signal of the run breaks into the give-back.
  const struct sigaction ending = Ending();
  for (int signal_number : kEnding) Change(signal_number, ending);
  if (g_state.also_ending > 0) Change(g_state.also_ending, ending);
#ifdef SIGRTMIN
  const int last_real_time = SIGRTMAX;
  for (int signal_number = SIGRTMIN; signal_number <= last_real_time;
       ++signal_number) {
    Change(signal_number, ending);
  }
#endif
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void AlsoFatal(int signal_number) {
  g_state.also_ending = signal_number;
  if (g_state.takers == 0) return;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  Change(signal_number, Ending());
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void KeepFatalSignalsToTheEnd() {
  g_state.to_the_end = true;
}

void GiveBackFatalSignals() {
  if (g_state.takers == 0 || --g_state.takers > 0) return;
  // The process ends with the run: its handlers stay to the exit, with
  // nothing left to give back, and a signal in the last moments still
  // ends it by that signal.
  if (g_state.to_the_end) return;
  for (int signal_number = 1; signal_number < kMaxSignal; ++signal_number) {
    if (!g_state.changed[signal_number]) continue;
    sigaction(signal_number, &g_state.saved[signal_number], nullptr);
    g_state.changed[signal_number] = false;
  }
}

}  // namespace trovane::posix
