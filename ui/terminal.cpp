#include "ui/terminal.h"

#include <csignal>

namespace ui {

namespace {
volatile std::sig_atomic_t g_stopSignal = 0;
}  // namespace

int StopSignal() { return g_stopSignal; }

void NoteStopSignal(int sig) {
  // The first one is the one the run ends with; 0 clears it (tests).
  if (sig == 0 || g_stopSignal == 0) g_stopSignal = sig;
}

}  // namespace ui
