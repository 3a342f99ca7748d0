/*
 * Keeps the first stop signal in one variable that a handler can set and the run can poll.
 */
#include "base/signal.h"

#include <csignal>

namespace base {

namespace {
volatile std::sig_atomic_t g_stopSignal = 0;
}  // namespace

int StopSignal() { return g_stopSignal; }

void NoteStopSignal(int sig) {
  if (sig == 0 || g_stopSignal == 0) g_stopSignal = sig;
}

void ThrowIfStopped() {
  if (const int sig = g_stopSignal) throw Interrupted{sig};
}

}  // namespace base
