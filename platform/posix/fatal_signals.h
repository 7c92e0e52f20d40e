// Signals that would end the run, and what is given back before it ends.
//
// Taken when there is first something to give back: by the terminal
// before it is touched, by the disk before it makes a file. Then SIGINT
// and SIGQUIT are ignored (the Ctrl-Break state; PosixSystem's break
// checking turns them into signals that end the run again), and every
// other signal whose default action ends the process (SIGTERM, SIGHUP,
// SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, the real-time
// signals, ...) gets a handler that runs the give-back steps with
// async-signal-safe calls only (the terminal's settings and cursor, an
// empty file the run made) and then ends the process by the same signal,
// with its default action. A signal ignored at the start (nohup) stays
// ignored. SIGPIPE and SIGXFSZ are ignored by PosixSystem (SIGPIPE only
// until a run that is not a transfer puts it back, AlsoFatal); SIGKILL and
// SIGSTOP cannot be caught; the faults of the program itself (SIGSEGV,
// SIGBUS, ...) are handled as well, so that the terminal is given back
// even then. A run with nothing to give back (no terminal, no file made)
// leaves every disposition as it found it: a signal ends it as it would
// end any program.
//
// Taking and giving back nest: the dispositions are put back when the last
// taker gives them back.
#ifndef TROVANE_PLATFORM_POSIX_FATAL_SIGNALS_H_
#define TROVANE_PLATFORM_POSIX_FATAL_SIGNALS_H_

namespace trovane::posix {

// A give-back step: async-signal-safe, safe to repeat.
using GiveBackStep = void (*)();

// Adds a step (at most a few; a step added twice runs once).
void AddGiveBackStep(GiveBackStep step);

void TakeFatalSignals();
void GiveBackFatalSignals();

// One more signal that ends the run from now on, at the disposition it
// has now (SIGPIPE, once a run is a filter): while the others are taken
// it gets their handler, so the give-back steps run before it ends the
// run; a signal ignored now stays ignored.
void AlsoFatal(int signal_number);

// For a run that is the whole process: the last give-back leaves the
// dispositions as they are, since the process ends right after and
// putting back some 50 of them would only cost its exit the calls.
void KeepFatalSignalsToTheEnd();

// Runs the give-back steps now (what the handler does before it ends the
// process); for tests.
void RunGiveBackSteps();

}  // namespace trovane::posix

#endif  // TROVANE_PLATFORM_POSIX_FATAL_SIGNALS_H_
