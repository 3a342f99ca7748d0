#include "base/signal.h"

#include <atomic>

namespace base {

namespace {
// Lock-free, so safe in a handler, and read by the threads of a count.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace

int StopSignal() { return g_stopSignal.load(std::memory_order_relaxed); }

void NoteStopSignal(int sig) {
  if (sig == 0) {
    g_stopSignal.store(0, std::memory_order_relaxed);
    return;
  }
  int none = 0;
  g_stopSignal.compare_exchange_strong(none, sig, std::memory_order_relaxed);
}

void ThrowIfStopped() {
  if (const int sig = StopSignal()) throw Interrupted{sig};
}

}  // namespace base
