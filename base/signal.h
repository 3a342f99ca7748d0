// The stop signal: SIGTERM, SIGHUP, SIGINT and the others whose default
// ends the process. The terminal's handlers note it; every step that may
// take long (a load, a wait for a lock, a read of a big file) looks at it
// and ends the run in order by throwing Interrupted.
#pragma once

namespace base {

// Thrown when a stop signal has arrived: the run unwinds to the program
// entry and ends in order, as after a normal end, with 128 + the signal.
struct Interrupted {
  int signal = 0;
};

// The stop signal that has arrived, 0 while none.
int StopSignal();
// Notes a stop signal; the first one is the one the run ends with, a
// later one does not replace it; 0 clears it (tests). Safe inside a
// signal handler.
void NoteStopSignal(int sig);
// Throws Interrupted when a stop signal has arrived.
void ThrowIfStopped();

}  // namespace base
