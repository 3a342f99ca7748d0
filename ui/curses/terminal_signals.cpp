#include "ui/curses/terminal_signals.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/fileio.h"
#include "base/signal.h"

namespace ui {

namespace {

volatile std::sig_atomic_t g_redraw = 0;

extern "C" void OnStopSignal(int sig) { base::NoteStopSignal(sig); }

// What a stop from outside sends to give the terminal back and to take
// it again; filled while the terminal is the program's, so the handler
// only writes bytes and sets modes.
struct Handover {
  bool owned = false;  // between HandOverOnStop and EndHandOver
  bool taken = false;  // the program's modes and screen are on the terminal
  termios shell{}, program{};
  char leave[kHandOverBytes] = {}, enter[kHandOverBytes] = {};
  std::size_t leaveLen = 0, enterLen = 0;
};
Handover g_handover;

// The signals a stop from outside comes by; each one holds off the others
// while it is handled.
constexpr int kStops[] = {SIGTSTP, SIGTTOU, SIGTTIN};

extern "C" void OnTerminalStop(int sig);

void InstallStop(int sig) {
  struct sigaction sa = {};
  sa.sa_handler = OnTerminalStop;
  sigemptyset(&sa.sa_mask);
  for (int s : kStops) sigaddset(&sa.sa_mask, s);
  sigaction(sig, &sa, nullptr);
}

// Whether the program's process group has the terminal: after `bg` it has
// not, and a read would stop it again (SIGTTIN) before anything is drawn.
bool InForeground() {
  const pid_t group = ::tcgetpgrp(STDOUT_FILENO);
  return group < 0 || group == ::getpgrp();
}

extern "C" void OnTerminalStop(int sig) {
  const int savedErrno = errno;
  // The other stop signals are held off here, so writing and setting the
  // modes from the background does not stop the program half-way.
  if (g_handover.owned && g_handover.taken) {
    base::WriteAll(STDOUT_FILENO, {g_handover.leave, g_handover.leaveLen});
    ::tcsetattr(STDOUT_FILENO, TCSADRAIN, &g_handover.shell);
    g_handover.taken = false;
  }
  // Stop as the default would; the handler goes on after SIGCONT.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  sigprocmask(SIG_BLOCK, &one, nullptr);
  InstallStop(sig);
  if (g_handover.owned && !g_handover.taken && InForeground()) {
    ::tcsetattr(STDOUT_FILENO, TCSADRAIN, &g_handover.program);
    base::WriteAll(STDOUT_FILENO, {g_handover.enter, g_handover.enterLen});
    g_handover.taken = true;
    g_redraw = 1;
  }
  errno = savedErrno;
}

// The stop signals held off while the handover changes.
struct StopsHeld {
  sigset_t old;
  StopsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : kStops) sigaddset(&stops, s);
    sigprocmask(SIG_BLOCK, &stops, &old);
  }
  ~StopsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
};

void Copy(char* buf, std::size_t& len, std::string_view s) {
  len = std::min(s.size(), kHandOverBytes);
  std::memcpy(buf, s.data(), len);
}

}  // namespace

void InstallTerminalSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a blocked read returns at once
  // Every signal whose default ends the process ends the run in order.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                  SIGPWR, SIGSTKFLT, SIGXCPU})
    sigaction(sig, &sa, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);
  // The signals of a fault in the program itself: sent from outside they
  // end the run in order; a real fault comes again at once and then has
  // its default effect.
  if (!kFaultSignalsToSanitizers) {
    struct sigaction once = sa;
    once.sa_flags = SA_RESETHAND;
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
      sigaction(sig, &once, nullptr);
  }
  for (int sig : kStops) InstallStop(sig);
  // A file-size limit or a reader that has gone would kill the program
  // with the terminal still taken: their errors (EFBIG, EPIPE) stop the
  // run in order instead.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

void HandOverOnStop(const termios& shell, const termios& program, std::string_view leave,
                    std::string_view enter) {
  StopsHeld held;
  g_handover.shell = shell;
  g_handover.program = program;
  Copy(g_handover.leave, g_handover.leaveLen, leave);
  Copy(g_handover.enter, g_handover.enterLen, enter);
  g_handover.owned = g_handover.taken = true;
}

void EndHandOver() {
  StopsHeld held;
  g_handover.owned = g_handover.taken = false;
}

bool TakeRedrawAfterStop() {
  if (!g_redraw) return false;
  g_redraw = 0;
  return true;
}

}  // namespace ui
