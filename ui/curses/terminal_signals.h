// The signals of a program that has taken the terminal: a stop signal
// ends the run in order (base::StopSignal), a stop from outside (SIGTSTP,
// SIGTTOU, SIGTTIN) gives the terminal back while stopped and takes it
// again after SIGCONT, and the signals of a real fault keep their default
// effect. Everything a handler does is safe inside a signal handler.
#pragma once
#include <termios.h>
#include <cstddef>
#include <string_view>

namespace ui {

// The fault signals (SIGSEGV, SIGBUS, ...) are the sanitizers' when they
// are built in.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFaultSignalsToSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kFaultSignalsToSanitizers = true;
#else
inline constexpr bool kFaultSignalsToSanitizers = false;
#endif
#else
inline constexpr bool kFaultSignalsToSanitizers = false;
#endif

// Installs the handlers; called before the terminal is taken. A stop
// signal then makes the next key read (and every long step) throw
// base::Interrupted; the first one decides the exit code.
void InstallTerminalSignals();

// From now on a stop from outside writes `leave` and sets the modes
// `shell` before the program stops, and sets `program` and writes `enter`
// when it goes on in the foreground. The texts hold at most
// kHandOverBytes bytes each (more is cut).
inline constexpr std::size_t kHandOverBytes = 255;
void HandOverOnStop(const termios& shell, const termios& program, std::string_view leave,
                    std::string_view enter);
// A stop no longer touches the terminal (it has been given back).
void EndHandOver();

// True once after the terminal was taken again after a stop: the screen
// must be drawn again whole.
bool TakeRedrawAfterStop();

}  // namespace ui
