#include "ui/terminal.h"

#include <csignal>

namespace ui {

namespace {
volatile std::sig_atomic_t g_stopSignal = 0;
}  // namespace

int StopSignal() { return g_stopSignal; }

void NoteStopSignal(int sig) { g_stopSignal = sig; }

}  // namespace ui
