#include "services/console/posix/stop_signals.h"

#include <pthread.h>

namespace tileswap::console {

namespace {

// Set by the signal handler and read by the console between its steps.
std::atomic<bool> stop_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RecordStopRequest(int) {
  stop_pending.store(true);
}

}  // namespace

StopSignals::StopSignals() {
  stop_pending.store(false);
  sigemptyset(&wake_);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaddset(&wake_, kSignals[i]);
    sigaction(kSignals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RecordStopRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file reads and writes go on undisturbed
    sigaction(kSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_pipe_);
  pthread_sigmask(SIG_UNBLOCK, &wake_, &saved_mask_);
}

StopSignals::~StopSignals() {
  pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
  sigaction(SIGPIPE, &saved_pipe_, nullptr);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &saved_[i], nullptr);
  }
}

std::atomic<bool>& StopSignals::StopPending() {
  return stop_pending;
}

}  // namespace tileswap::console
