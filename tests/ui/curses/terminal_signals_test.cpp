#include "ui/curses/terminal_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/signal.h"

namespace ui {
namespace {

// Two stop signals before the key loop looks: the first one is the one
// the run ends with (SIGHUP then SIGTERM ends with 129, not 143).
TEST(TerminalSignalsDeathTest, TheFirstOfTwoStopSignalsDecides) {
  EXPECT_EXIT(
      {
        InstallTerminalSignals();
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        try {
          base::ThrowIfStopped();
        } catch (const base::Interrupted& i) {
          std::_Exit(128 + i.signal);
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(129), "");
}

// A fault signal sent once ends the run in order; a real fault comes again
// at once, and that second one ends the process by the signal instead of
// looping in the handler.
TEST(TerminalSignalsDeathTest, ASecondFaultSignalEndsTheProcessByIt) {
  if (kFaultSignalsToSanitizers) GTEST_SKIP() << "the sanitizers take the fault signals";
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          InstallTerminalSignals();
          std::raise(sig);
          if (base::StopSignal() != sig) std::_Exit(2);  // the first one is noted
          std::fputs("lived through the first\n", stderr);
          std::raise(sig);
          std::_Exit(0);
        },
        testing::KilledBySignal(sig), "lived through the first");
  }
}

}  // namespace
}  // namespace ui
